#pragma once
// The session -> connection -> request handle model the request engine walks
// step by step: open a session (agent, proxy), connect (host, port), open a
// request (verb, target, flags), set its security flags, send (header text and
// body), read the answer in chunks, query the raw header block, close in reverse
// order (destroy the request, then the connection, then the session).
//
// The exchange itself runs over libcurl when the request is sent; reads then
// hand out the received body. Bounds: see net_settings.h.
//
// Flags honoured: net_flag_secure (https), net_flag_no_auto_redirect. This layer
// keeps no cookie store and no cache, so net_flag_no_cookies, net_flag_reload and
// net_flag_need_file hold by themselves. Followed redirects may always cross
// between http and https; the security flags are kept on the request as given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/net/curl_exchange.h"

inline constexpr std::uint32_t net_access_direct = 1;
inline constexpr std::uint32_t net_access_proxy = 3;

inline constexpr std::uint32_t net_flag_reload = 0x80000000;
inline constexpr std::uint32_t net_flag_need_file = 0x00000010;
inline constexpr std::uint32_t net_flag_no_cookies = 0x00080000;
inline constexpr std::uint32_t net_flag_no_auto_redirect = 0x00200000;
inline constexpr std::uint32_t net_flag_secure = 0x00800000;
inline constexpr std::uint32_t net_flag_ignore_redirect_to_https = 0x00004000;

inline constexpr std::uint32_t net_security_ignore_redirect_to_https = 0x00004000;
inline constexpr std::uint32_t net_security_ignore_redirect_to_http = 0x00008000;

struct NetSession {
    std::string agent;
    std::uint32_t access = net_access_direct;
    std::string proxy;  // the platform's proxy text ("http=h:p", "SOCKS=h:p", "h:p")
};

struct NetConnection {
    const NetSession* session = nullptr;
    std::string host;
    int port = 0;  // 0: the scheme's default
};

struct NetRequest {
    const NetConnection* connection = nullptr;
    std::string verb;
    std::string target;
    std::string version;
    std::uint32_t flags = 0;
    std::uint32_t security_flags = 0;
    bool sent = false;
    ExchangeResult answer;
    std::size_t read_position = 0;
};

// No session when the agent is empty.
std::unique_ptr<NetSession> net_open_session(std::string_view agent, std::uint32_t access,
                                             std::string_view proxy);
// No connection for an empty host or a port outside 0..65535.
std::unique_ptr<NetConnection> net_connect(const NetSession& session, std::string_view host, int port);
// No request for an empty verb.
std::unique_ptr<NetRequest> net_open_request(const NetConnection& connection, std::string_view verb,
                                             std::string_view target, std::string_view version,
                                             std::uint32_t flags);
void net_set_security_flags(NetRequest& request, std::uint32_t flags);

// Runs the exchange: header text lines are separated by CR LF; `body` nullptr
// sends none. False when no answer arrived (not found, refused, reset, time-out).
bool net_send_request(NetRequest& request, std::string_view header_text, const Bytes* body);

// Copies up to `capacity` further body bytes; 0 at the end of the data and on failure.
std::size_t net_read(NetRequest& request, std::uint8_t* buffer, std::size_t capacity);

// Writes the answer's header block and a NUL into `buffer` of `length` bytes.
// On success `length` becomes the block's length; when there is no answer, or the
// block and its NUL do not fit, the query fails (`length` then tells the size needed).
bool net_query_raw_headers(const NetRequest& request, char* buffer, std::size_t& length);
