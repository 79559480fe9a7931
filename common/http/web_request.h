#pragma once
// web_request: one complete, synchronous HTTP exchange through the net layer's
// session/connection/request model. Nothing survives the call.
//
// The address is read once (request_address in http_text.h) and that one value is
// what the connection and the request use. The agent is the value of the header
// text's "User-Agent:" line; when that comes out empty (an empty value, or the name
// in another letter case), it is read from the line where the name was found, and
// only from that line, never from the lines after it; failing that, the default
// agent. A proxy (`HttpRequestOptions::proxy`) is an http proxy unless `socks_proxy`
// says otherwise; an empty one means a direct connection.

#include <string_view>

#include "common/http/request_options.h"
#include "platform/base/bytes.h"

// The options of web_request besides the shared ones.
struct WebRequestOptions {
    Bytes* body_bytes = nullptr;  // in/out: body bytes, preferred over the body text, which
                                  // is stored into them when they are empty
    bool socks_proxy = false;     // the proxy is a SOCKS (version 4) proxy
};

// The answer body; empty when no exchange took place.
Bytes web_request(std::string_view url, const HttpRequestOptions& options = {},
                  const WebRequestOptions& web_options = {});
