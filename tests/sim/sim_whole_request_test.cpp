// When the connection front hands a request to a worker: only once waiting
// for the client can no longer help, so that a slow client never holds one.
#include <gtest/gtest.h>

#include <string>

#include "sim/whole_request.h"

namespace {

TEST(SimWholeRequest, HandedOverOnceWaitingCannotHelp)
{
    const RequestBounds bounds{64, 16};
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    const Case cases[] = {
        {"nothing yet", "", false},
        {"inside the request line", "GET /api/index4/login?cdKey=", false},
        {"head not ended", "GET / HTTP/1.1\r\nHost: x\r\n", false},
        {"head ended", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", true},
        {"head past its bound", "GET /" + std::string(70, 'a'), true},
        {"body still coming", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345", false},
        {"body whole", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n1234567890", true},
        {"length in any case", "POST / HTTP/1.1\r\ncOnTeNt-LeNgTh:  4\r\n\r\n12", false},
        {"body over its bound", "POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", true},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", true},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true},
        {"held back for 100 Continue", "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 9\r\n\r\n", true},
        {"a header named like the length", "POST / HTTP/1.1\r\nX-Content-Length: 9\r\n\r\n", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_whole_request(c.bytes, bounds), c.whole) << c.name;
}

}  // namespace
