#pragma once
// winhttp_request: one complete, synchronous HTTP exchange through the scripted
// request object, with a time-out, credentials and the status code, on a new
// object or on the caller's own (which keeps its cookies and options).

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/net/http_request_object.h"

// Every field is optional. A std::optional left empty, or a pointer left nullptr,
// means "not given"; a given empty value is different (a given `cookies`, even
// empty, sends a Cookie header and turns merging on). Pointers name the caller's
// variables (in/out or out).
struct WinHttpRequestOptions {
    std::optional<int> method{};                 // index as for web_request; others: GET
    std::optional<std::string> body{};           // sent when body_bytes is empty
    std::string* cookies = nullptr;              // in/out: "Cookie:" removed; merged on return
    std::string* response_cookies = nullptr;     // out
    std::optional<std::string> extra_headers{};  // header lines separated by CR LF
    std::string* response_headers = nullptr;     // out: the answer's header lines
    int* status_code = nullptr;                  // out: HTTP status, 0 without an answer
    std::optional<bool> no_redirect{};           // default false
    std::optional<Bytes> body_bytes{};           // sent instead of `body` when not empty
    std::optional<std::string> proxy{};          // empty: the default proxy setting
    std::optional<int> timeout_seconds{};        // per phase; below 1: 15 s; -1: the object's own
    std::optional<std::string> user_name{};      // used only together with a proxy
    std::optional<std::string> password{};
    std::optional<int> credentials_for_proxy{};  // 1 (default): for the proxy; 0: for the server
    HttpRequestObject* request_object = nullptr; // the caller's object instead of a new one
    std::optional<bool> auto_merge_cookies{};    // default true
    std::optional<bool> add_default_headers{};   // default true
    std::optional<bool> fix_header_case{};       // default true
};

// The answer body; empty when no object can be had or no answer arrives.
Bytes winhttp_request(std::string_view url, const WinHttpRequestOptions& options = {});
