#pragma once
// One HTTP exchange over a libcurl easy handle, putting on the wire exactly the
// request line, Host, the given header lines, the agent and the body length:
// curl's own Accept, Content-Type, Expect and Proxy-Connection lines are
// suppressed and no compression is negotiated. Shared by the request handles,
// the scripted request object and the downloads of this layer.
//
// Safe forms kept on purpose:
// - The target goes out whole, "#" and what follows included, with its control
//   bytes and spaces percent-encoded (percent_encoding.h) so that it stays one
//   word of the request line; every other byte is sent as given.
// - A header line holding a control byte other than a tab is not sent, and the
//   agent loses its control bytes.
// - A Proxy-Authorization line goes to an http proxy only (inside the CONNECT
//   when https is tunnelled through it), never to a server.
// - Server credentials answer the first host's challenge only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/net/credentials.h"
#include "platform/net/http_address.h"
#include "platform/net/net_settings.h"

// A cookie store kept between exchanges (for the scripted request object).
struct CookieShare;
struct CookieShareRelease {
    void operator()(CookieShare* share) const;
};
using CookieStore = std::unique_ptr<CookieShare, CookieShareRelease>;
// nullptr when the transport cannot provide one.
CookieStore create_cookie_store();

struct ExchangeRequest {
    HttpAddress address;
    std::string verb;  // "GET", "POST", ...
    std::string http_version = "HTTP/1.1";
    std::vector<std::string> header_lines;  // "Name: value" each, in wire order
    std::string agent;                      // empty: no agent line unless given as a header
    const Bytes* body = nullptr;            // nullptr: no body
    // How to reach the server: directly, through the environment's proxy variables,
    // or through the proxy that `proxy_text` names for the address's scheme (proxy_setting.h).
    enum class Route { direct, environment, proxy_text } route = Route::direct;
    std::string proxy_text;
    std::optional<Credentials> proxy_credentials;   // Basic, for an http proxy
    std::optional<Credentials> server_credentials;  // answered on the server's challenge
    bool follow_redirects = true;
    long connect_timeout_ms = net_connect_timeout_ms;
    long stall_timeout_ms = net_stall_timeout_ms;
    // The whole exchange, every hop included; 0: only the step bounds above.
    long total_timeout_ms = 0;
    // The largest answer body kept; a larger one fails the exchange (body_over_cap).
    std::size_t body_cap = net_body_cap;
    CookieShare* cookie_store = nullptr;  // nullptr: none
    // Progress (bytes received, total expected or 0), called on the calling thread.
    // The answers of redirects that are followed are not counted.
    std::function<void(std::uint64_t, std::uint64_t)> on_progress;
    // Asked on the calling thread as the exchange runs (about once a second
    // while nothing arrives); false aborts it as a transport failure.
    std::function<bool()> keep_going;
    // Receives the body instead of the result's buffer when set; returns false to abort.
    // Bodies of redirects that are followed are not passed on.
    std::function<bool(const char*, std::size_t)> on_body;
};

// Redirects are followed here, hop by hop (at most net_max_redirects), so that each
// hop's request target goes out exactly as given: a 303, and a 301 or 302 after a
// POST, continue as a GET without body; Authorization and Cookie lines are not
// carried to another origin, and a POST or a body is not redirected there at all
// (redirect_rule.h). A redirect's own fragment ("#" on in its Location) is not sent.
struct ExchangeResult {
    bool transport_ok = false;     // the exchange ran to its end without a transport error
    bool answer_received = false;  // a complete header block of the final answer arrived
    bool body_over_cap = false;    // the body grew past the request's body_cap and was dropped
    long status = 0;
    std::string header_block;  // final answer: status line and header lines, each CR LF ended
    Bytes body;
};

ExchangeResult run_exchange(const ExchangeRequest& request);
