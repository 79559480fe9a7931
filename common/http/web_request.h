#pragma once
// web_request: one complete, synchronous HTTP exchange through the net layer's
// session/connection/request model. Nothing survives the call.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"

inline constexpr std::string_view default_user_agent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Every field is optional. A std::optional left empty, or a pointer left nullptr,
// means "not given"; a given empty value is different (a given `cookies`, even
// empty, turns merging on). Pointers name the caller's variables (in/out or out).
struct WebRequestOptions {
    std::optional<int> method{};                 // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS,
                                               // 5 DELETE, 6 TRACE, 7 CONNECT; others: GET
    std::optional<std::string> body{};           // body text when *body_bytes is empty
    std::string* cookies = nullptr;            // in/out: cookies to send, merged on return
    std::string* response_cookies = nullptr;   // out: cookies the answer set
    std::optional<std::string> extra_headers{};  // header lines separated by CR LF
    std::string* response_headers = nullptr;   // out: raw header block of the answer
    std::optional<bool> no_redirect{};           // default false
    Bytes* body_bytes = nullptr;               // in/out: body bytes, preferred over `body`
    std::optional<std::string> proxy{};          // host:port; empty: direct
    std::optional<bool> auto_merge_cookies{};    // default true
    std::optional<bool> add_default_headers{};   // default true
    std::optional<bool> fix_header_case{};       // default true
    std::optional<bool> socks_proxy{};           // default false
};

// The answer body; empty when no exchange took place.
Bytes web_request(std::string_view url, const WebRequestOptions& options = {});

// The verb of a method index; out-of-range indexes give "GET".
std::string_view http_method_verb(int method);
