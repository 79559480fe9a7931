// Reading an absolute address into the value the exchange is given.

#include <gtest/gtest.h>

#include "platform/net/http_address.h"

namespace {

// Feeds address texts to parse_http_url and compares each field of the result, then checks the
// texts it refuses with an empty optional and the prefixes http_scheme_length counts as a scheme.
// The accepted rows fix the defaults: without a port the scheme gives 80 or 443, and a target that
// does not start with "/" gets one put before it.
TEST(ParseHttpUrl, Cases)
{
    struct Case {
        std::string url;
        bool secure;
        std::string host;
        int port;
        std::string target, user_info;
    };
    const Case cases[] = {
        {"http://h/p", false, "h", 80, "/p", ""},
        {"HTTPS://Host:8443", true, "Host", 8443, "/", ""},  // host as written, target "/"
        {"https://h:/x", true, "h", 443, "/x", ""},          // an empty port is the scheme's
        {"http://h?q=1", false, "h", 80, "/?q=1", ""},
        {"http://h:81#f?g", false, "h", 81, "/#f?g", ""},
        {"http://h/a#b#c d", false, "h", 80, "/a#b#c d", ""},  // everything after "#" kept
        {"http://u:p@h:81/x@y", false, "h", 81, "/x@y", "u:p"},
        {"http://[::1]:8080/v6", false, "[::1]", 8080, "/v6", ""},
        {"h:82/p?u=http://x/", false, "h", 82, "/p?u=http://x/", ""},  // no scheme: http
        {"http://h:065535/", false, "h", 65535, "/", ""},
    };
    for (const Case& c : cases) {
        const std::optional<HttpAddress> address = parse_http_url(c.url);
        // Asserted, not expected: the lines below dereference the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(address.has_value()) << c.url;
        EXPECT_EQ(address->secure, c.secure) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->target, c.target) << c.url;
        EXPECT_EQ(address->user_info, c.user_info) << c.url;
    }
}

TEST(ParseHttpUrl, AddressesThatCannotBeRead)
{
    for (const char* url : {"ftp://h/x", "http:///x", "http://:80/", "http://u@/x", "http://h:0/", "http://h:65536/",
                            "http://h:8x/", "http://[::1/x", "http://[::1]x/", "http://h:4294967376/"}) {
        EXPECT_FALSE(parse_http_url(url).has_value()) << url;
    }
}

TEST(HttpSchemeLength, OnlyALeadingHttpSchemeCounts)
{
    // The length takes in "://": 5 letters and 3 more give 8. No leading scheme gives 0.
    EXPECT_EQ(http_scheme_length("https://h"), 8u);
    EXPECT_EQ(http_scheme_length("HtTp://h"), 7u);
    EXPECT_EQ(http_scheme_length("https:/h"), 0u);
    EXPECT_EQ(http_scheme_length("h/?u=http://x"), 0u);
}

}  // namespace
