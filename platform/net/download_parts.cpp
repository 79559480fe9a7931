/*
 * Reads two numbers out of text: the process id inside a temporary file's name and the body length
 * inside an HTTP header block. The two functions share no state and do not call each other. Both
 * return nothing once the text departs from the form they expect, so a caller gets a completely
 * parsed number or none.
 */
#include "platform/net/download_parts.h"

#include <charconv>
#include <cstring>

#include "platform/base/ascii.h"

std::optional<long> temporary_file_owner(std::string_view name)
{
    // The last marker counts, because the final name may itself contain one: "a.part1-2.part34-5"
    // belongs to process 34. A marker at position 0 has no final name before it and is refused.
    const std::size_t marker = name.rfind(temporary_marker);
    if (marker == std::string_view::npos || marker == 0) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(marker + temporary_marker.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) {
        return std::nullopt;
    }
    const auto all_digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!all_digits(rest.substr(0, dash)) || !all_digits(rest.substr(dash + 1))) {
        return std::nullopt;
    }
    long pid = 0;
    // Digits alone can still overflow a long; from_chars reports that as an error.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<std::uint64_t> announced_length(const std::string& header_block)
{
    std::optional<std::uint64_t> length;
    // Starting at the first CR LF skips the status line.
    std::size_t at = header_block.find("\r\n");
    while (at != std::string::npos && at + 2 < header_block.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = header_block.find("\r\n", start);
        const std::string line =
            to_lower_ascii(std::string_view(header_block)
                               .substr(start, (end == std::string::npos ? header_block.size() : end) - start));
        at = end;
        if (line.starts_with("transfer-encoding:")) {
            return std::nullopt;
        }
        if (!line.starts_with("content-length:")) {
            continue;
        }
        std::string_view value = std::string_view(line).substr(std::strlen("content-length:"));
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        value = value.substr(0, value.find_last_not_of(" \t") + 1);
        std::uint64_t number = 0;
        const auto [end_of_number, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // Trailing text such as "12x" stops the parse before the end and is refused. Repeated
        // lines must agree: 5 and 5 give 5, while 5 and 6 give nothing.
        if (value.empty() || error != std::errc() || end_of_number != value.data() + value.size() ||
            (length && *length != number)) {
            return std::nullopt;
        }
        length = number;
    }
    return length;
}
