#include "platform/net/redirect_rule.h"

#include <algorithm>
#include <iostream>

#include "platform/base/ascii.h"

namespace {

// Scheme and port count too, so a move from http to https on one host is already another origin.
bool same_origin(const HttpAddress& a, const HttpAddress& b)
{
    return a.secure == b.secure && a.port == b.port && to_lower_ascii(a.host) == to_lower_ascii(b.host);
}

// Whether the hop sends a body, or is a POST (whose 301, 302 or 303 would still
// carry on what the form asked for to the other origin, only without the form).
bool carries_a_form(const RedirectHop& hop)
{
    return hop.verb == "POST" || (hop.verb != "HEAD" && hop.body != nullptr && !hop.body->empty());
}

// Origins only: a path or query may hold what is not to be logged.
void report_refused_redirect(const RedirectHop& hop, const HttpAddress& from, const HttpAddress& to)
{
    std::cerr << "marvoli: refused the redirect of a " << hop.verb << " from " << http_origin(from) << " to "
              << http_origin(to) << ": a request with a body is not sent on to another origin\n";
}

}  // namespace

std::string http_origin(const HttpAddress& address)
{
    std::string origin = std::string(address.secure ? "https://" : "http://") + address.host;
    if (address.port != (address.secure ? 443 : 80)) {
        origin += ":" + std::to_string(address.port);
    }
    return origin;
}

bool is_followed_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string header_line_name(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) {
        name.remove_prefix(1);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

bool same_header_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && to_lower_ascii(a) == to_lower_ascii(b);
}

std::string absolute_location(const HttpAddress& base, std::string_view location)
{
    if (http_scheme_length(location) != 0) {
        return std::string(location);
    }
    if (location.starts_with("//")) {
        return std::string(base.secure ? "https:" : "http:") + std::string(location);
    }
    if (location.starts_with("/")) {
        return http_origin(base) + std::string(location);
    }
    // Relative to the folder of the base target (its query and fragment left out).
    std::string_view path = std::string_view(base.target).substr(0, base.target.find_first_of("?#"));
    // Keeps the text up to the last slash: "/a/b?x=1" gives "/a/", so "c" becomes "/a/c". Without
    // a slash, npos + 1 wraps to 0 and the path is empty, which the next line turns into "/".
    path = path.substr(0, path.rfind('/') + 1);
    return http_origin(base) + (path.empty() ? std::string("/") : std::string(path)) + std::string(location);
}

bool follow_redirect(RedirectHop& hop, long status, std::string_view location_url, const HttpAddress& first)
{
    std::optional<HttpAddress> next = parse_http_url(location_url);
    if (!next) {
        return false;
    }
    next->target.erase(std::min(next->target.find('#'), next->target.size()));
    if (!same_origin(*next, first) && carries_a_form(hop)) {
        report_refused_redirect(hop, hop.address, *next);
        return false;
    }
    if ((status == 303 && hop.verb != "HEAD") || ((status == 301 || status == 302) && hop.verb == "POST")) {
        hop.verb = "GET";
        hop.body = nullptr;
    }
    hop.address = std::move(*next);
    hop.same_host = same_origin(hop.address, first);
    if (!hop.same_host) {
        std::erase_if(hop.header_lines, [](const std::string& line) {
            const std::string name = header_line_name(line);
            return same_header_name(name, "Authorization") || same_header_name(name, "Cookie");
        });
    }
    return true;
}
