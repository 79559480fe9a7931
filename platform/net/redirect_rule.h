#pragma once
// How an exchange moves from one hop to the next when it follows a redirect, the
// same for every transport: which answers are followed, how the verb and body
// change, and which header lines stay with the first host.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/net/http_address.h"

// 301, 302, 303, 307 and 308 are followed (when the answer names a Location).
bool is_followed_redirect(long status);

// The trimmed name of a header line ("Name: value"), or empty when it has none.
std::string header_line_name(std::string_view line);
// Header names compare without regard to ASCII letter case.
bool same_header_name(std::string_view a, std::string_view b);

struct RedirectHop {
    HttpAddress address;
    std::string verb;
    const Bytes* body = nullptr;
    std::vector<std::string> header_lines;
    bool same_host = true;  // still the origin of the first request
};

// "http://host", with ":port" when it is not the scheme's default.
std::string http_origin(const HttpAddress& address);

// The absolute address a Location value names, read against the address of the
// answer that carried it ("/x", "x", "//host/x" or a whole address).
std::string absolute_location(const HttpAddress& base, std::string_view location);

// Turns `hop` into the hop that follows an answer of `status` sending the client to
// the absolute address `location_url`: a 303, and a 301 or 302 after a POST,
// continue as a GET without body; Authorization and Cookie lines are not carried to
// another origin (scheme, host or port other than those of `first`); the
// Location's own fragment is not sent. False when the address cannot be read, and
// when the redirect is refused: a POST, or a request whose body would go along,
// is never sent on to another origin, which would receive what was meant for the
// first one (a key in the form, say). A refusal is reported on the standard error.
bool follow_redirect(RedirectHop& hop, long status, std::string_view location_url, const HttpAddress& first);
