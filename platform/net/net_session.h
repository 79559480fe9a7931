#pragma once
// The session -> connection -> request handle model the request engine walks
// step by step: open a session (agent, proxy), connect (the address the caller
// read once: scheme, host, port and target), open a request (verb, version,
// redirects), send (header text and body), read the answer in chunks, query the
// raw header block, close in reverse order (the request, the connection, the
// session).
//
// The exchange itself runs when the request is sent (the platform's HTTP
// client, one file per platform); reads then hand out the received body. Bounds: see net_settings.h; a request's
// overall deadline and answer cap are its own fields. Followed redirects may cross between http and https either way.
// This layer keeps no cookie store and no cache: every request goes to the server.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/net/http_address.h"
#include "platform/net/net_settings.h"

inline constexpr std::uint32_t net_access_direct = 1;
inline constexpr std::uint32_t net_access_proxy = 3;

// What each platform holds for an open handle (its client's handles, the answer
// received); released with the handle.
struct NetSessionState;
struct NetConnectionState;
struct NetRequestState;
struct NetStateRelease {
    void operator()(NetSessionState* state) const;
    void operator()(NetConnectionState* state) const;
    void operator()(NetRequestState* state) const;
};

struct NetSession {
    std::string agent;
    std::uint32_t access = net_access_direct;
    std::string proxy;  // the platform's proxy text ("http=h:p", "SOCKS=h:p", "h:p")
    std::unique_ptr<NetSessionState, NetStateRelease> state;
};

struct NetConnection {
    const NetSession* session = nullptr;
    HttpAddress address;
    std::unique_ptr<NetConnectionState, NetStateRelease> state;
};

struct NetRequest {
    const NetConnection* connection = nullptr;
    std::string verb;
    std::string version;
    bool follow_redirects = true;
    long total_timeout_ms = net_default_request_deadline_ms();  // the whole exchange, redirects included
    std::size_t body_cap = net_body_cap;                        // a larger answer body is a failed read
    std::unique_ptr<NetRequestState, NetStateRelease> state;    // set by net_send_request
};

// No session when the agent is empty.
std::unique_ptr<NetSession> net_open_session(std::string_view agent, std::uint32_t access, std::string_view proxy);
// No connection for an empty host or a port outside 1..65535.
std::unique_ptr<NetConnection> net_connect(const NetSession& session, const HttpAddress& address);
// No request for an empty verb. An empty version is "HTTP/1.1".
std::unique_ptr<NetRequest> net_open_request(const NetConnection& connection, std::string_view verb,
                                             std::string_view version, bool follow_redirects);

// Runs the exchange: header text lines are separated by CR LF; `body` nullptr
// sends none. False when no answer arrived (not found, refused, reset, time-out).
// A host that no name can be (anything but letters, digits, "-", "." and "_", or
// an IPv6 literal in brackets) is looked up nowhere: the send fails as for a name
// not found, so "user@host" or "host?query" is never read another way.
bool net_send_request(NetRequest& request, std::string_view header_text, const Bytes* body);

// Copies up to `capacity` further body bytes; 0 at the end of the data and on failure.
std::size_t net_read(NetRequest& request, std::uint8_t* buffer, std::size_t capacity);

// Writes the answer's header block and a NUL into `buffer` of `length` bytes.
// On success `length` becomes the block's length; when there is no answer, or the
// block and its NUL do not fit, the query fails (`length` then tells the size needed).
bool net_query_raw_headers(const NetRequest& request, char* buffer, std::size_t& length);
