// The scripted request object over the libcurl exchange.

#include <algorithm>

#include "platform/net/curl_exchange.h"
#include "platform/net/http_request_object.h"

// Each send lends this one store to its exchange, so cookies kept from one answer are there for
// the object's next request.
struct HttpTransportState {
    CookieStore cookies;
};

void HttpTransportRelease::operator()(HttpTransportState* state) const { delete state; }

std::unique_ptr<HttpRequestObject> HttpRequestObject::create()
{
    std::unique_ptr<HttpRequestObject> object(new HttpRequestObject());
    // The store is made before the transport state, so a failure yields null and no caller gets an
    // object without one; send() dereferences transport_ unchecked.
    CookieStore cookies = create_cookie_store();
    if (!cookies) {
        return nullptr;
    }
    object->transport_.reset(new HttpTransportState{std::move(cookies)});
    return object;
}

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
    const RequestTimeouts phases = effective_timeouts();
    exchange.connect_timeout_ms = phases.connect_ms + phases.resolve_ms;
    exchange.stall_timeout_ms = std::max(phases.send_ms, phases.receive_ms);
    exchange.total_timeout_ms = total_timeout_ms();
    exchange.body_cap = answer_cap_;
    exchange.cookie_store = transport_->cookies.get();

    ExchangeResult answer = run_exchange(exchange);
    response_body_.clear();
    response_headers_.clear();
    status_ = 0;
    // Only a whole answer counts: a connection that breaks in the middle of the body
    // leaves nothing, as one that never connected does.
    if (!answer.answer_received || !answer.transport_ok) {
        return false;
    }
    keep_answer(std::move(answer.body), static_cast<int>(answer.status), answer.header_block);
    return true;
}
