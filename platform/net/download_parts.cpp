#include "platform/net/download_parts.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/base/ascii.h"
#include "platform/process/process_liveness.h"

std::string staging_folder_suffix(std::uint32_t process_id, unsigned number)
{
    return std::string(temporary_marker) + std::to_string(process_id) + "-" + std::to_string(number);
}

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

bool staging_left_behind(long owner, bool in_flight)
{
    return owner == static_cast<long>(current_process_id()) ? !in_flight
                                                            : !process_is_running(static_cast<std::uint32_t>(owner));
}

namespace {

// The value of a lower-cased header line after its "name:", without the blanks around it.
std::string_view header_value(std::string_view line, std::string_view name_and_colon)
{
    std::string_view value = line.substr(name_and_colon.size());
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    return value.substr(0, value.find_last_not_of(" \t") + 1);
}

// Calls `visit` with each header line of the block (the status line skipped),
// lower-cased, until it returns false.
template <typename Visit>
void for_each_header_line(const std::string& header_block, Visit visit)
{
    std::size_t at = header_block.find("\r\n");
    while (at != std::string::npos && at + 2 < header_block.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = header_block.find("\r\n", start);
        const std::string line =
            to_lower_ascii(std::string_view(header_block)
                               .substr(start, (end == std::string::npos ? header_block.size() : end) - start));
        at = end;
        if (!visit(std::string_view(line))) {
            return;
        }
    }
}

}  // namespace

std::optional<std::uint64_t> announced_length(const std::string& header_block)
{
    std::optional<std::uint64_t> length;
    bool known = true;
    for_each_header_line(header_block, [&](std::string_view line) {
        if (line.starts_with("transfer-encoding:")) {
            known = false;
            return false;
        }
        if (!line.starts_with("content-length:")) {
            return true;
        }
        const std::string_view value = header_value(line, "content-length:");
        std::uint64_t number = 0;
        const auto [end_of_number, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || error != std::errc() || end_of_number != value.data() + value.size() ||
            (length && *length != number)) {
            known = false;
            return false;
        }
        length = number;
        return true;
    });
    return known ? length : std::nullopt;
}

bool has_content_encoding(const std::string& header_block)
{
    bool encoded = false;
    for_each_header_line(header_block, [&](std::string_view line) {
        if (line.starts_with("content-encoding:")) {
            const std::string_view value = header_value(line, "content-encoding:");
            encoded = encoded || (!value.empty() && value != "identity");
        }
        return true;
    });
    return encoded;
}

std::int32_t download_to_file(std::string_view url, std::string_view path, const DownloadProgress& progress)
{
    FileDownloadOptions options;
    options.progress = progress;
    return download_to_file(url, path, options);
}

std::int32_t finish_download(const FileDownloadOptions& options, const ArrivedFile& file,
                             const std::function<bool()>& put_in_place)
{
    if (options.accept && !options.accept(file)) {
        return download_failed;
    }
    if (!put_in_place()) {
        return download_failed;
    }
    if (options.progress) {
        options.progress(file.size, file.size);
    }
    return download_ok;
}
