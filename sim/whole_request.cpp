#include "sim/whole_request.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace {

// The value of the head's header of that name (lower case, with the colon),
// leading blanks dropped; nullopt without one.
std::optional<std::string_view> header_value(std::string_view head, std::string_view name)
{
    for (size_t start = head.find('\n'); start != std::string_view::npos; start = head.find('\n', start)) {
        ++start;
        const std::string_view line = head.substr(start, head.find('\n', start) - start);
        if (line.size() < name.size()) continue;
        bool matches = true;
        for (size_t i = 0; i < name.size() && matches; ++i)
            matches = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
        if (!matches) continue;
        std::string_view value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return value;
    }
    return std::nullopt;
}

// Where the head ends, after its blank line (the HTTP layer takes bare LF line
// ends too); npos while it has not ended.
size_t head_end(std::string_view bytes)
{
    for (size_t newline = bytes.find('\n'); newline != std::string_view::npos;
         newline = bytes.find('\n', newline + 1)) {
        const size_t next = newline + 1;
        if (next < bytes.size() && bytes[next] == '\n') return next + 1;
        if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
    }
    return std::string_view::npos;
}

}  // namespace

bool is_whole_request(std::string_view bytes, const RequestBounds& bounds)
{
    const size_t end = head_end(bytes);
    if (end == std::string_view::npos) return bytes.size() >= bounds.most_head;
    const std::string_view head = bytes.substr(0, end);
    // A client that expects "100 Continue" holds its body back until the HTTP
    // layer sends it.
    if (header_value(head, "expect:")) return true;
    const auto length_text = header_value(head, "content-length:");
    if (!length_text) return true;
    unsigned long long length = 0;
    const char* last = length_text->data() + length_text->size();
    const auto [stop, error] = std::from_chars(length_text->data(), last, length);
    if (error != std::errc() || stop == length_text->data()) return true;
    return length > bounds.most_body || bytes.size() - end >= length;
}
