#pragma once
// When the bytes a connection has sent so far hold a request that a worker
// can answer without waiting for the client.
#include <cstddef>
#include <string_view>

struct RequestBounds {
    std::size_t most_head = 16 * 1024;  // request line and headers
    std::size_t most_body = 64 * 1024;  // a declared body beyond this is refused unread
};

// True once the head has ended (at its blank line) and a body of declared
// length has arrived whole. Also true as soon as waiting longer cannot help:
// a head past its bound, a body over its bound, one of undeclared length
// (chunked) or one held back for "100 Continue"; the HTTP layer then refuses
// it or reads the rest within the request's deadline.
bool is_whole_request(std::string_view bytes, const RequestBounds& bounds);
