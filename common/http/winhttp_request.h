#pragma once
// winhttp_request: one complete, synchronous HTTP exchange through the scripted
// request object, with a time-out, credentials and the status code, on a new
// object or on the caller's own (which keeps its cookies and options). An empty
// `HttpRequestOptions::proxy` leaves the object's proxy setting as it is (for a new
// object: the environment's). Given `cookies` lose every "Cookie:" (any letter case),
// also in the caller's variable, and go out as the Cookie line.

#include <string>
#include <string_view>

#include "common/http/request_options.h"
#include "platform/base/bytes.h"
#include "platform/net/http_request_object.h"

// The options of winhttp_request besides the shared ones.
struct WinHttpRequestOptions {
    int* status_code = nullptr;  // out: HTTP status, 0 without a complete answer
    Bytes body_bytes{};          // sent instead of the body text when not empty
    int timeout_seconds = 0;     // per phase; below 1: 15 s; -1: the object's own
    std::string user_name{};     // used only together with a proxy
    std::string password{};
    int credentials_for_proxy = 1;                // 1: for the proxy; 0: for the server
    HttpRequestObject* request_object = nullptr;  // the caller's object instead of a new one
};

// The answer body; empty when no object can be had or no complete answer arrives.
Bytes winhttp_request(std::string_view url, const HttpRequestOptions& options = {},
                      const WinHttpRequestOptions& winhttp_options = {});
