/*
 * Splits an address into scheme, user info, host, port and target, and tests host names.
 * parse_http_url cuts from the outside in: the scheme, then the target, then the user info, and
 * last the host from the port. Each cut relies on the earlier ones, so their order matters. The
 * parser does not check the characters of the host; is_resolvable_host is a separate test.
 */
#include "platform/net/http_address.h"

#include <algorithm>

#include "platform/base/gbk_search.h"

namespace {

// The port text of an authority; nothing when it is not a port at all.
std::optional<int> port_of(std::string_view text, bool secure)
{
    if (text.empty()) {
        return secure ? 443 : 80;
    }
    int port = 0;
    for (const char byte : text) {
        if (byte < '0' || byte > '9') {
            return std::nullopt;
        }
        port = port * 10 + (byte - '0');
        // Testing after each digit keeps the int from overflowing however long the text is.
        // Leading zeros are harmless: "0080" gives 80.
        if (port > 65535) {
            return std::nullopt;
        }
    }
    return port == 0 ? std::nullopt : std::optional<int>(port);
}

}  // namespace

std::size_t http_scheme_length(std::string_view url)
{
    if (starts_with_text(url, "https://", true)) {
        return 8;
    }
    return starts_with_text(url, "http://", true) ? 7 : 0;
}

std::optional<HttpAddress> parse_http_url(std::string_view url)
{
    const std::size_t scheme_length = http_scheme_length(url);
    const std::size_t first_separator = url.find_first_of("/?#");
    if (scheme_length == 0 && first_separator != std::string_view::npos && first_separator > 0 &&
        url.substr(first_separator - 1, 3) == "://") {
        return std::nullopt;  // a scheme other than http and https
    }
    HttpAddress address;
    address.secure = scheme_length == 8;
    url.remove_prefix(scheme_length);

    const std::size_t target_start = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, target_start);
    if (target_start != std::string_view::npos) {
        const std::string_view target = url.substr(target_start);
        address.target = target.front() == '/' ? std::string(target) : "/" + std::string(target);
    }
    // The last "@" divides, so "user:p@ss@host" gives the user info "user:p@ss" and the host
    // "host".
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign != std::string_view::npos) {
        address.user_info = std::string(authority.substr(0, at_sign));
        authority.remove_prefix(at_sign + 1);
    }
    // An IPv6 literal keeps its brackets; its colons are no port separators.
    const std::size_t host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    // A missing "]" gives npos, and adding 1 wraps it to 0. An authority that begins with ":" also
    // ends up here, as its host is empty.
    if (host_end == 0) {
        return std::nullopt;  // "[" without its "]"
    }
    address.host = std::string(authority.substr(0, host_end));
    std::string_view port_text = host_end < authority.size() ? authority.substr(host_end) : std::string_view();
    // After a bracketed host only a port may follow: "[::1]:8080" leaves ":8080", while "[::1]x"
    // is refused.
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
