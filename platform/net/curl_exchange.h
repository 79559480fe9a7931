#pragma once
// One HTTP exchange over a libcurl easy handle, putting on the wire exactly the
// request line, Host, the given header lines, the agent and the body length:
// curl's own Accept, Content-Type, Expect and Proxy-Connection lines are
// suppressed and no compression is negotiated. Shared by the request handles,
// the scripted request object and the downloads of this layer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/net/net_settings.h"
#include "platform/net/proxy_setting.h"

struct CurlShare;

struct ExchangeRequest {
    std::string url;   // absolute http(s) URL; its target is made safe before use
    std::string verb;  // "GET", "POST", ...
    std::string http_version = "HTTP/1.1";
    std::vector<std::string> header_lines;  // "Name: value" each, in wire order
    std::string agent;                      // empty: no agent line unless given as a header
    const Bytes* body = nullptr;            // nullptr: no body
    // How to reach the server: directly, through the environment's proxy variables,
    // or through the proxy that `proxy_text` names for the URL's scheme (proxy_setting.h).
    enum class Route { direct, environment, proxy_text } route = Route::direct;
    std::string proxy_text;
    std::string proxy_user, proxy_password;
    bool has_proxy_credentials = false;
    bool follow_redirects = true;
    long connect_timeout_ms = net_connect_timeout_ms;
    long stall_timeout_ms = net_stall_timeout_ms;
    // Credentials for the server (answered on its challenge; never sent to another host).
    std::string server_user, server_password;
    bool has_server_credentials = false;
    // Share holding a cookie store kept between exchanges; nullptr: none.
    CurlShare* cookie_share = nullptr;
    // Progress (bytes received, total expected or 0), called on the calling thread.
    // The answers of redirects that are followed are not counted.
    std::function<void(std::uint64_t, std::uint64_t)> on_progress;
    // Receives the body instead of the result's buffer when set; returns false to abort.
    // Bodies of redirects that are followed are not passed on.
    std::function<bool(const char*, std::size_t)> on_body;
};

// Redirects are followed here, hop by hop (at most net_max_redirects), so that each
// hop's request target goes out exactly as given: a 303, and a 301 or 302 after a
// POST, continue as a GET without body; Authorization and Cookie lines are not
// carried to another host.
struct ExchangeResult {
    bool transport_ok = false;    // the exchange ran to its end without a transport error
    bool answer_received = false; // a complete header block of the final answer arrived
    bool body_over_cap = false;   // the body grew past net_body_cap and was dropped
    long status = 0;
    std::string header_block;     // final answer: status line and header lines, each CR LF ended
    Bytes body;
};

ExchangeResult run_exchange(const ExchangeRequest& request);

// Control bytes and spaces of a request target percent-encoded; every other byte
// kept. A fragment ("#" on) is not part of a request target and is left out.
std::string safe_request_target(std::string_view target);

// The parts of an absolute http(s) URL: "scheme://authority" and the target ("/" when none).
struct UrlSplit {
    std::string origin;
    std::string target;
    bool secure = false;
};
UrlSplit split_url(std::string_view url);

// A CURLSH that keeps cookies between exchanges (for the scripted request object).
CurlShare* create_cookie_share();
void destroy_cookie_share(CurlShare* share);
