#include "platform/net/http_request_object.h"

#include <algorithm>

#include "platform/base/ascii.h"
#include "platform/base/percent_encoding.h"

namespace {

long or_bound(long value, long bound) { return value > 0 ? value : bound; }

}  // namespace

std::unique_ptr<HttpRequestObject> HttpRequestObject::create()
{
    std::unique_ptr<HttpRequestObject> object(new HttpRequestObject());
    object->cookies_ = create_cookie_store();
    if (!object->cookies_) {
        return nullptr;
    }
    return object;
}

void HttpRequestObject::set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms)
{
    timeouts_ = {resolve_ms, connect_ms, send_ms, receive_ms};
}

long HttpRequestObject::total_timeout_ms() const
{
    if (total_timeout_ms_ > 0) {
        return net_total_timeout_for(total_timeout_ms_);
    }
    const long long phases = static_cast<long long>(std::max(0L, timeouts_.resolve_ms)) +
                             or_bound(timeouts_.connect_ms, net_connect_timeout_ms) +
                             or_bound(timeouts_.send_ms, net_stall_timeout_ms) +
                             or_bound(timeouts_.receive_ms, net_stall_timeout_ms);
    return net_total_timeout_for(phases);
}

bool HttpRequestObject::set_proxy(int setting, std::string_view proxy)
{
    if (setting != request_proxy_default && setting != request_proxy_direct && setting != request_proxy_named) {
        return false;
    }
    proxy_setting_ = setting;
    proxy_ = std::string(proxy);
    return true;
}

bool HttpRequestObject::open(std::string_view verb, std::string_view url, bool asynchronous)
{
    address_.reset();
    headers_.clear();
    response_body_.clear();
    response_headers_.clear();
    status_ = 0;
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
        existing->second = std::string(value);
    } else {
        headers_.emplace_back(std::string(name), std::string(value));
    }
    return true;
}

bool HttpRequestObject::send(std::string_view text) { return send(bytes_of(text)); }

bool HttpRequestObject::send(const Bytes& body)
{
    if (!address_) {
        return false;
    }
    ExchangeRequest exchange;
    exchange.address = *address_;
    exchange.verb = verb_;
    for (const auto& [name, value] : headers_) {
        exchange.header_lines.push_back(name + ": " + value);
    }
    exchange.body = &body;
    if (proxy_setting_ == request_proxy_named && !proxy_.empty()) {
        exchange.route = ExchangeRequest::Route::proxy_text;
        exchange.proxy_text = proxy_;
    } else if (proxy_setting_ == request_proxy_default) {
        exchange.route = ExchangeRequest::Route::environment;
    }
    exchange.proxy_credentials = proxy_credentials_;
    exchange.server_credentials = server_credentials_;
    exchange.follow_redirects = redirects_;
    exchange.connect_timeout_ms =
        or_bound(timeouts_.connect_ms, net_connect_timeout_ms) + std::max(0L, timeouts_.resolve_ms);
    exchange.stall_timeout_ms = std::max(or_bound(timeouts_.send_ms, net_stall_timeout_ms),
                                         or_bound(timeouts_.receive_ms, net_stall_timeout_ms));
    exchange.total_timeout_ms = total_timeout_ms();
    exchange.body_cap = answer_cap_;
    exchange.cookie_store = cookies_.get();

    ExchangeResult answer = run_exchange(exchange);
    response_body_.clear();
    response_headers_.clear();
    status_ = 0;
    // Only a whole answer counts: a connection that breaks in the middle of the body
    // leaves nothing, as one that never connected does.
    if (!answer.answer_received || !answer.transport_ok) {
        return false;
    }
    response_body_ = std::move(answer.body);
    status_ = static_cast<int>(answer.status);
    const std::size_t first_line_end = answer.header_block.find("\r\n");
    if (first_line_end != std::string::npos) {
        response_headers_ = answer.header_block.substr(first_line_end + 2);
    }
    return true;
}
