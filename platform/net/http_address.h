#pragma once
// Where a request goes, read from its address once and handed down as one value
// to the exchange: the scheme (http or https), the host, the port and the target.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct HttpAddress {
    bool secure = false;  // https
    std::string host;     // a name, an IPv4 literal or an IPv6 literal in brackets
    int port = 80;
    std::string target = "/";  // path, query and fragment, byte for byte as given
    std::string user_info;     // what an absolute address wrote before "@" ("user:password"); "" when none
};

// The length of a leading "http://" (7) or "https://" (8), in any letter case; 0 for
// any other beginning. This is the one test of whether an address is secure.
std::size_t http_scheme_length(std::string_view url);

// An address cut into its three pieces: the scheme ("http://" or "https://", as
// http_scheme_length reads it; none is http), the authority
// ("[user_info@]host[:port]") and the target, which begins at the first byte of
// `authority_ends` after the scheme and runs to the end ("" when no such byte
// follows). The text is GBK: the second byte of a two-byte character ends nothing.
// Both readings of an address start here: parse_http_url below ends the authority at
// "/", "?" or "#"; the request engine's url_host, url_port and url_path at "/" alone.
struct HttpUrlPieces {
    std::size_t scheme_length = 0;
    std::string_view authority;
    std::string_view target;
};
HttpUrlPieces cut_http_url(std::string_view url, std::string_view authority_ends);

// The decimal digits at the start of a port text: their value (saturated at
// 1000000, so that no port text can overflow it) and how many bytes they take.
struct PortDigits {
    int value = 0;
    std::size_t length = 0;
};
PortDigits leading_port_digits(std::string_view text);

// Reads "http://", "https://" or no scheme (http), then "[user_info@]host[:port]", then
// the target from the first "/", "?" or "#" after the host on ("/" is put before a
// target that does not begin with one; "/" when there is none). Nothing for another
// scheme, an empty host, or a port that is not a number from 1 to 65535 (an empty
// port is the scheme's default).
std::optional<HttpAddress> parse_http_url(std::string_view url);

// A name the resolver could look up: letters, digits, "-", "." and "_", or an IPv6
// literal in brackets. Anything else ("@", "?", "#", "/", spaces, control or
// non-ASCII bytes) would change how the address is read, so it is looked up nowhere.
bool is_resolvable_host(std::string_view host);
