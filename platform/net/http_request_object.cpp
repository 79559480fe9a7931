#include "platform/net/http_request_object.h"

#include <algorithm>

#include "platform/base/ascii.h"
#include "platform/base/percent_encoding.h"

void HttpRequestObject::set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms)
{
    timeouts_ = {resolve_ms, connect_ms, send_ms, receive_ms};
}

namespace {

long or_bound(long value, long bound) { return value > 0 ? value : bound; }

}  // namespace

RequestTimeouts HttpRequestObject::effective_timeouts() const
{
    return {std::max(0L, timeouts_.resolve_ms), or_bound(timeouts_.connect_ms, net_connect_timeout_ms),
            or_bound(timeouts_.send_ms, net_stall_timeout_ms), or_bound(timeouts_.receive_ms, net_stall_timeout_ms)};
}

// An explicit total wins; otherwise the phases are added up. The untouched defaults give 0 + 60000
// + 30000 + 30000 = 120000 ms, which then goes through net_total_timeout_for like an explicit
// value.
long HttpRequestObject::total_timeout_ms() const
{
    if (total_timeout_ms_ > 0) {
        return net_total_timeout_for(total_timeout_ms_);
    }
    const RequestTimeouts phases = effective_timeouts();
    // Added as long long because four large values could overflow a 32-bit long.
    const long long sum =
        static_cast<long long>(phases.resolve_ms) + phases.connect_ms + phases.send_ms + phases.receive_ms;
    return net_total_timeout_for(sum);
}

bool HttpRequestObject::set_proxy(int setting, std::string_view proxy)
{
    // An unknown setting is refused before anything is stored, so the previous proxy stays in
    // force.
    if (setting != request_proxy_default && setting != request_proxy_direct && setting != request_proxy_named) {
        return false;
    }
    proxy_setting_ = setting;
    proxy_ = std::string(proxy);
    return true;
}

bool HttpRequestObject::open(std::string_view verb, std::string_view url, bool asynchronous)
{
    // Cleared before the checks, so a failed open leaves neither an old address nor an old answer
    // behind.
    address_.reset();
    headers_.clear();
    response_body_.clear();
    response_headers_.clear();
    status_ = 0;
    // The scheme is tested here because parse_http_url would accept an address without one.
    if (asynchronous || verb.empty() || breaks_header_line(verb) || http_scheme_length(url) == 0) {
        return false;
    }
    address_ = parse_http_url(url);
    verb_ = std::string(verb);
    return address_.has_value();
}

bool HttpRequestObject::set_option(int option, bool value)
{
    if (option != request_option_enable_redirects) {
        return false;
    }
    redirects_ = value;
    return true;
}

bool HttpRequestObject::set_credentials(std::string_view user, std::string_view password, int target)
{
    if (target == request_credentials_for_server) {
        server_credentials_ = Credentials{std::string(user), std::string(password)};
        return true;
    }
    if (target == request_credentials_for_proxy) {
        proxy_credentials_ = Credentials{std::string(user), std::string(password)};
        return true;
    }
    return false;
}

bool HttpRequestObject::set_request_header(std::string_view name, std::string_view value)
{
    // Without an open address there is no request to add to. A colon in the name would move the
    // point where the value begins.
    if (!address_ || name.empty() || breaks_header_line(name) || breaks_header_line(value) ||
        name.find(':') != std::string_view::npos) {
        return false;
    }
    const std::string lowered = to_lower_ascii(name);
    auto existing = std::find_if(headers_.begin(), headers_.end(),
                                 [&lowered](const auto& header) { return to_lower_ascii(header.first) == lowered; });
    if (value.empty()) {
        if (existing != headers_.end()) {
            headers_.erase(existing);
        }
        return true;
    }
    if (existing != headers_.end()) {
        // Only the value changes: setting "accept" after "Accept" keeps the first spelling and
        // position.
        existing->second = std::string(value);
    } else {
        headers_.emplace_back(std::string(name), std::string(value));
    }
    return true;
}

bool HttpRequestObject::send(std::string_view text) { return send(bytes_of(text)); }

void HttpRequestObject::keep_answer(Bytes body, int status, const std::string& header_block)
{
    response_body_ = std::move(body);
    status_ = status;
    const std::size_t first_line_end = header_block.find("\r\n");
    if (first_line_end != std::string::npos) {
        response_headers_ = header_block.substr(first_line_end + 2);
    }
}
