#pragma once
// The scripted HTTP request object: time-outs, proxy, open, options, credentials,
// request headers set one by one, send (bytes or text), and the answer's body,
// header lines and status. An object keeps its settings and its cookie store
// between exchanges, so a caller may reuse it for several requests.
//
// On the wire: the request line, Host, the headers set (in the order first set),
// the body length where there is a body, cookies from the object's store, and
// nothing else. One object must not be used by two threads at once.
//
// An exchange either completes or fails as a whole: when no complete answer
// arrives (not found, refused, time-out, or a connection that breaks in the
// middle of the body, the overall deadline, a body past the answer cap), the body
// and the header lines are empty and the status is 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/net/credentials.h"
#include "platform/net/http_address.h"
#include "platform/net/net_settings.h"

inline constexpr int request_proxy_default = 0;  // the environment's proxy variables
inline constexpr int request_proxy_direct = 1;
inline constexpr int request_proxy_named = 2;  // the proxy text given

inline constexpr int request_option_enable_redirects = 6;

inline constexpr int request_credentials_for_server = 0;
inline constexpr int request_credentials_for_proxy = 1;

struct RequestTimeouts {
    long resolve_ms = 0;  // 0: no separate limit (the connect limit covers it)
    long connect_ms = 60000;
    long send_ms = 30000;
    long receive_ms = 30000;
};

// What the platform's HTTP client keeps for an object between its exchanges
// (the cookie store, open handles).
struct HttpTransportState;
struct HttpTransportRelease {
    void operator()(HttpTransportState* state) const;
};

class HttpRequestObject {
public:
    // nullptr when the transport cannot provide an object.
    static std::unique_ptr<HttpRequestObject> create();
    HttpRequestObject(const HttpRequestObject&) = delete;
    HttpRequestObject& operator=(const HttpRequestObject&) = delete;

    // Values of 0 or below leave that phase at the layer's bound (net_settings.h).
    void set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms);
    const RequestTimeouts& timeouts() const { return timeouts_; }
    // The phase time-outs the next exchange keeps: the layer's bound where a value
    // is 0 or below (the resolve phase then has no limit of its own).
    RequestTimeouts effective_timeouts() const;
    // The overall deadline of each exchange, redirects included, never more than
    // net_total_timeout_cap_ms. 0 or below: the sum of the four phase time-outs.
    void set_total_timeout(long total_ms) { total_timeout_ms_ = total_ms; }
    // The deadline the next exchange keeps.
    long total_timeout_ms() const;
    // The largest answer body taken; a larger one is no complete answer.
    void set_answer_cap(std::size_t max_bytes) { answer_cap_ = max_bytes; }

    bool set_proxy(int setting, std::string_view proxy = {});
    // Starts a new request: clears the request headers and the last answer, and
    // reads the address (http_address.h). False for an address that does not begin
    // "http://" or "https://", one that cannot be read, or an asynchronous open.
    bool open(std::string_view verb, std::string_view url, bool asynchronous = false);
    bool set_option(int option, bool value);
    bool set_credentials(std::string_view user, std::string_view password, int target);
    // Replaces an earlier header of the same name (any letter case) in its place; an empty
    // value removes it. False for a name or value that would break the header block.
    bool set_request_header(std::string_view name, std::string_view value);

    // The text goes out as its bytes, unconverted. False when no complete answer arrived.
    bool send(const Bytes& body);
    bool send(std::string_view text);

    const Bytes& response_body() const { return response_body_; }
    // The answer's header lines without the status line, each ended by CR LF.
    const std::string& all_response_headers() const { return response_headers_; }
    int status() const { return status_; }

private:
    HttpRequestObject() = default;
    // Keeps a whole answer: its body, its status and its header lines after the status line.
    void keep_answer(Bytes body, int status, const std::string& header_block);

    RequestTimeouts timeouts_;
    long total_timeout_ms_ = 0;
    std::size_t answer_cap_ = net_body_cap;
    int proxy_setting_ = request_proxy_default;
    std::string proxy_;
    bool redirects_ = true;
    std::optional<Credentials> server_credentials_;
    std::optional<Credentials> proxy_credentials_;
    std::unique_ptr<HttpTransportState, HttpTransportRelease> transport_;

    std::optional<HttpAddress> address_;  // set by a successful open
    std::string verb_;
    std::vector<std::pair<std::string, std::string>> headers_;
    Bytes response_body_;
    std::string response_headers_;
    int status_ = 0;
};
