#include "platform/net/http_address.h"

#include <algorithm>

#include "platform/base/gbk_bytes.h"
#include "platform/base/gbk_search.h"

namespace {

// The port text of an authority; nothing when it is not a port at all.
std::optional<int> port_of(std::string_view text, bool secure)
{
    if (text.empty()) {
        return secure ? 443 : 80;
    }
    const PortDigits digits = leading_port_digits(text);
    if (digits.length != text.size() || digits.value == 0 || digits.value > 65535) {
        return std::nullopt;
    }
    return digits.value;
}

}  // namespace

HttpUrlPieces cut_http_url(std::string_view url, std::string_view authority_ends)
{
    HttpUrlPieces pieces;
    pieces.scheme_length = http_scheme_length(url);
    std::size_t end = pieces.scheme_length;
    while (end < url.size() && authority_ends.find(url[end]) == std::string_view::npos) {
        end += gbk_character_length(url, end);
    }
    end = std::min(end, url.size());  // a lead byte as the very last byte
    pieces.authority = url.substr(pieces.scheme_length, end - pieces.scheme_length);
    pieces.target = url.substr(end);
    return pieces;
}

PortDigits leading_port_digits(std::string_view text)
{
    constexpr int saturated = 1000000;
    PortDigits digits;
    while (digits.length < text.size() && text[digits.length] >= '0' && text[digits.length] <= '9') {
        digits.value = std::min(digits.value * 10 + (text[digits.length] - '0'), saturated);
        ++digits.length;
    }
    return digits;
}

std::size_t http_scheme_length(std::string_view url)
{
    if (starts_with_text(url, "https://", true)) {
        return 8;
    }
    return starts_with_text(url, "http://", true) ? 7 : 0;
}

std::optional<HttpAddress> parse_http_url(std::string_view url)
{
    const HttpUrlPieces pieces = cut_http_url(url, "/?#");
    if (pieces.scheme_length == 0 && pieces.authority.ends_with(':') && pieces.target.starts_with("//")) {
        return std::nullopt;  // a scheme other than http and https
    }
    HttpAddress address;
    address.secure = pieces.scheme_length == 8;
    std::string_view authority = pieces.authority;
    if (!pieces.target.empty()) {
        const std::string_view target = pieces.target;
        address.target = target.front() == '/' ? std::string(target) : "/" + std::string(target);
    }
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign != std::string_view::npos) {
        address.user_info = std::string(authority.substr(0, at_sign));
        authority.remove_prefix(at_sign + 1);
    }
    // An IPv6 literal keeps its brackets; its colons are no port separators.
    const std::size_t host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    if (host_end == 0) {
        return std::nullopt;  // "[" without its "]"
    }
    address.host = std::string(authority.substr(0, host_end));
    std::string_view port_text = host_end < authority.size() ? authority.substr(host_end) : std::string_view();
    if (!port_text.empty() && port_text.front() != ':') {
        return std::nullopt;
    }
    port_text.remove_prefix(port_text.empty() ? 0 : 1);
    const std::optional<int> port = port_of(port_text, address.secure);
    if (address.host.empty() || !port) {
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

namespace {

bool is_ascii_alnum(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

}  // namespace

bool is_resolvable_host(std::string_view host)
{
    // "[]" is too short for this branch and fails the test below, which allows no brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return std::all_of(host.begin() + 1, host.end() - 1,
                           [](char byte) { return is_ascii_alnum(byte) || byte == ':' || byte == '.'; });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char byte) {
        return is_ascii_alnum(byte) || byte == '-' || byte == '.' || byte == '_';
    });
}
