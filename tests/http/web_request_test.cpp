// web_request against raw loopback servers that record the exact request bytes.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/http/web_request.h"
#include "platform/net/net_settings.h"
#include "tests/http/loopback_server.h"
#include "tests/http/redirect_table.h"
#include "tests/http/relay_proxy.h"
#include "tests/http/tls_server.h"

namespace {

// The agent expected when a test names none. It carries its CR LF so that it can be joined
// straight into an expected header block.
const std::string agent_line = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";

// Compares the whole request, so an added, missing or reordered line fails. The server stores a
// request before it answers, so last_request() needs no wait once web_request has returned.
TEST(WebRequestWire, DefaultGetSendsExactlyTheThreeDefaultLines)
{
    LoopbackServer server(ok_answer("hello"), "127.0.0.2");
    const std::string url = server.base_url() + "/api/index4/login?code=1";
    const Bytes body = web_request(url, {.method = 0});
    EXPECT_EQ(text_of(body), "hello");
    EXPECT_EQ(server.last_request(),
              "GET /api/index4/login?code=1 HTTP/1.1\r\n"
              "Host: " +
                  server.host_port() + "\r\n" + agent_line +
                  "Accept: */*\r\n"
                  "Referer: " +
                  url +
                  "\r\n"
                  "Accept-Language: zh-cn\r\n\r\n");
}

// Method 1 is POST. Besides the request itself, this checks that the body text lands in the empty
// byte buffer the caller passed.
TEST(WebRequestWire, DefaultPostAddsTheFormContentTypeAndTheBody)
{
    LoopbackServer server(ok_answer("{}"), "127.0.0.2");
    const std::string url = server.base_url() + "/api/app/appinit/";
    Bytes body_bytes;
    const Bytes body = web_request(url, {.method = 1, .body = "x=1"}, {.body_bytes = &body_bytes});
    EXPECT_EQ(text_of(body), "{}");
    EXPECT_EQ(text_of(body_bytes), "x=1");  // the body text was stored into the caller's bytes
    EXPECT_EQ(server.last_request(),
              "POST /api/app/appinit/ HTTP/1.1\r\n"
              "Host: " +
                  server.host_port() + "\r\n" + agent_line +
                  "Accept: */*\r\n"
                  "Referer: " +
                  url +
                  "\r\n"
                  "Accept-Language: zh-cn\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 3\r\n\r\nx=1");
}

// Each row gives header text and two switches, and spells out the lines expected between Host and
// the blank line. A header from the caller takes the place of the default of that name, and
// defaults not given are added after the caller's lines.
TEST(WebRequestWire, HeaderTextAndAgent)
{
    struct Case {
        const char* name;
        std::string extra_headers;
        bool fix_header_case;
        bool add_default_headers;
        std::string expected_lines;  // after Host
    };
    // The server's port is not known yet, so {url} stands in for the address until the loop fills
    // it in.
    const std::string referer_and_language = "Referer: {url}\r\nAccept-Language: zh-cn\r\n";
    const Case cases[] = {
        {"agent from the header text goes out as User-Agent", "user-agent: X", true, true,
         "User-Agent: X\r\nAccept: */*\r\n" + referer_and_language},
        {"agent line kept in its case when names are not fixed", "user-agent: X", false, true,
         "user-agent: X\r\nAccept: */*\r\n" + referer_and_language},
        {"given Accept is renamed, not doubled", "accept: text/html", true, true,
         agent_line + "Accept: text/html\r\n" + referer_and_language},
        {"names rewritten word by word, lines without colon dropped",
         "x-requested-with: XMLHttpRequest\r\n\r\nfoo\r\nreferer: r", true, true,
         agent_line + "X-Requested-With: XMLHttpRequest\r\nReferer: r\r\nAccept: */*\r\n"
                      "Accept-Language: zh-cn\r\n"},
        {"no defaults: only the caller's lines", "X-A: 1", true, false, agent_line + "X-A: 1\r\n"},
        {"no defaults and no headers: nothing but Host and agent", "", true, false, agent_line},
        {"a line carrying a control byte is not sent", "X-A: 1\x01\r\nX-B: 2", false, false, agent_line + "X-B: 2\r\n"},
    };
    // One server does for all rows: each call makes a new request, and last_request() gives the
    // newest.
    LoopbackServer server(ok_answer("ok"), "127.0.0.2");
    const std::string url = server.base_url() + "/h";
    for (const Case& c : cases) {
        // Designated initializers must follow the order in which the options are declared.
        web_request(url, {.extra_headers = c.extra_headers,
                          .add_default_headers = c.add_default_headers,
                          .fix_header_case = c.fix_header_case});
        std::string expected = c.expected_lines;
        // The 5 is the length of "{url}". Rows that expect no default Referer do not hold it and
        // stay as they are.
        const std::size_t at = expected.find("{url}");
        if (at != std::string::npos) {
            expected.replace(at, 5, url);
        }
        // The last CR LF is the blank line that ends the header block.
        EXPECT_EQ(server.last_request(), "GET /h HTTP/1.1\r\nHost: " + server.host_port() + "\r\n" + expected + "\r\n")
            << c.name;
    }
}

// A null pointer and an empty text both mean no Cookie line. Other text gets the name put in front
// unless it already holds "Cookie:".
TEST(WebRequestWire, CookieLineForms)
{
    struct Case {
        const char* name;
        std::optional<std::string> cookies;
        bool add_default_headers;
        std::string expected_cookie_part;  // the lines after the defaults
    };
    const Case cases[] = {
        {"not given: no line", std::nullopt, true, ""},
        {"given empty: no line", std::string(), true, ""},
        {"plain text gets the name", std::string("a=1; b=2"), true, "Cookie: a=1; b=2\r\n"},
        {"text holding Cookie: goes as it is", std::string("Cookie: c=3"), true, "Cookie: c=3\r\n"},
        {"without defaults the line stands alone", std::string("a=1"), false, "Cookie: a=1\r\n"},
    };
    LoopbackServer server(ok_answer("ok"), "127.0.0.2");
    const std::string url = server.base_url() + "/c";
    for (const Case& c : cases) {
        // A copy, because web_request may write merged cookies back through the pointer and the
        // table is const. For a row without cookies the pointer is null and the copy goes unused.
        std::string cookies = c.cookies.value_or("");
        web_request(url, {.cookies = c.cookies ? &cookies : nullptr, .add_default_headers = c.add_default_headers});
        // Must match the defaults web_request adds, in their order, since the cookie line is
        // expected right after them.
        const std::string defaults =
            c.add_default_headers ? "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" : "";
        EXPECT_EQ(server.last_request(), "GET /c HTTP/1.1\r\nHost: " + server.host_port() + "\r\n" + agent_line +
                                             defaults + c.expected_cookie_part + "\r\n")
            << c.name;
    }
}

// Numbers 0 to 7 pick a verb, and the rows just outside, -1 and 8, go out as GET. Only POST gets a
// Content-Type by default.
TEST(WebRequestWire, MethodTableAndBodies)
{
    struct Case {
        int method;
        std::string request_line;
        // Holds the remaining header lines, the blank line and the body; for a request without a
        // body it is the blank line alone.
        std::string tail;  // what follows Accept-Language
    };
    const Case cases[] = {
        {-1, "GET /m HTTP/1.1", "\r\n"},
        {8, "GET /m HTTP/1.1", "\r\n"},
        {0, "GET /m HTTP/1.1", "\r\n"},  // the body text is never sent with GET
        {1, "POST /m HTTP/1.1", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 4\r\n\r\nb=22"},
#ifdef _WIN32
        {2, "HEAD /m HTTP/1.1", "Content-Length: 0\r\n\r\n"},  // WinInet writes a length for every verb but GET
#else
        {2, "HEAD /m HTTP/1.1", "\r\n"},
#endif
        {3, "PUT /m HTTP/1.1", "Content-Length: 4\r\n\r\nb=22"},  // PUT gets no Content-Type
        {4, "OPTIONS /m HTTP/1.1", "Content-Length: 4\r\n\r\nb=22"},
        {5, "DELETE /m HTTP/1.1", "Content-Length: 4\r\n\r\nb=22"},
        {6, "TRACE /m HTTP/1.1", "Content-Length: 4\r\n\r\nb=22"},
        {7, "CONNECT /m HTTP/1.1", "Content-Length: 4\r\n\r\nb=22"},
    };
    // An empty answer fits each verb here, HEAD included, whose answer may not carry a body.
    LoopbackServer server(ok_answer(""), "127.0.0.2");
    const std::string url = server.base_url() + "/m";
    for (const Case& c : cases) {
        // The same 4 bytes are offered to each verb, so the table shows which ones send them.
        web_request(url, {.method = c.method, .body = "b=22"});
        EXPECT_EQ(server.last_request(), c.request_line + "\r\nHost: " + server.host_port() + "\r\n" + agent_line +
                                             "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" +
                                             c.tail)
            << c.method;
    }
}

// An Expect line would ask the server for a go-ahead, and this server says nothing until the whole
// body is in.
TEST(WebRequestWire, LargePostGoesWithoutExpectLine)
{
    LoopbackServer server(ok_answer("ok"), "127.0.0.2");
    // 2 * 1024 * 1024 is the 2097152 looked for in the Content-Length line below.
    Bytes large(2 * 1024 * 1024, 'q');
    EXPECT_EQ(text_of(web_request(server.base_url() + "/l", {.method = 1}, {.body_bytes = &large})), "ok");
    const std::string request = server.last_request();
    EXPECT_EQ(request.find("Expect"), std::string::npos);
    EXPECT_NE(request.find("\r\nContent-Length: 2097152\r\n"), std::string::npos);
    // What follows the first blank line is the body; taking off the 4 bytes of CR LF CR LF leaves
    // its length. The body is all 'q', so the first match is the end of the headers.
    EXPECT_EQ(request.size() - request.find("\r\n\r\n") - 4, large.size());
}

// When the caller's buffer already holds bytes, they are sent and the text is not. The zero byte
// in the middle shows that the length comes from the buffer and not from a terminator.
TEST(WebRequestWire, BodyBytesArePreferredOverTheBodyText)
{
    LoopbackServer server(ok_answer(""), "127.0.0.2");
    Bytes body_bytes = {'r', 'a', 'w', 0, 'x'};
    web_request(server.base_url() + "/b", {.method = 3, .body = "ignored", .add_default_headers = false},
                {.body_bytes = &body_bytes});
    // The explicit length 5 keeps the part after the zero byte, which a plain literal would lose.
    EXPECT_EQ(server.last_request(), "PUT /b HTTP/1.1\r\nHost: " + server.host_port() + "\r\n" + agent_line +
                                         "Content-Length: 5\r\n\r\n" + std::string("raw\0x", 5));
    EXPECT_EQ(body_bytes.size(), 5u);
}

// The scheme may be in capitals or left out, and an empty path becomes "/". Spaces and control
// bytes are percent-encoded, as tab to %09, while letter case and bytes above 0x7F go through
// unchanged.
TEST(WebRequestWire, UrlForms)
{
    LoopbackServer server(ok_answer("ok"), "127.0.0.2");
    struct Case {
        std::string url, request_line;
    };
    // Taken once the server is up, because the rows build their addresses from its real port.
    const std::string host_port = server.host_port();
    const Case cases[] = {
        {"http://" + host_port, "GET / HTTP/1.1"},
        {"HTTP://" + host_port + "/Up/Case?Q=A", "GET /Up/Case?Q=A HTTP/1.1"},
        {host_port + "/p", "GET /p HTTP/1.1"},  // no scheme: http
#ifdef _WIN32
        {"http://" + host_port + "/a/../b?c=1", "GET /b?c=1 HTTP/1.1"},  // WinInet resolves dot segments itself
#else
        {"http://" + host_port + "/a/../b?c=1", "GET /a/../b?c=1 HTTP/1.1"},
#endif
        {"http://" + host_port + "/sp ace\t\x7f/\xD6\xD0", "GET /sp%20ace%09%7F/\xD6\xD0 HTTP/1.1"},
        // Everything after "#" is part of the target: an access code holding "#" keeps the
        // parameters after it, with spaces and control bytes encoded as anywhere else.
        {"http://" + host_port + "/a?b=1#frag", "GET /a?b=1#frag HTTP/1.1"},
        {"http://" + host_port + "/login?code=K#1&type=2&session=s p\x01&cid=#",
         "GET /login?code=K#1&type=2&session=s%20p%01&cid=# HTTP/1.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(web_request(c.url, {.add_default_headers = false})), "ok") << c.url;
        const std::string request = server.last_request();
        // Only the text up to the first CR LF is compared; the Host line is checked on its own
        // below.
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.request_line) << c.url;
        EXPECT_NE(request.find("\r\nHost: " + host_port + "\r\n"), std::string::npos) << c.url;
    }
}

TEST(WebRequestWire, ALineBreakInTheAddressAddsNoHeaderLine)
{
    // The address goes into the default Referer line; its CR LF must not split that line.
    LoopbackServer server(ok_answer("ok"), "127.0.0.2");
    // Sent raw, this address would end the line early and add a header named X-Injected.
    const std::string url = server.base_url() + "/h\r\nX-Injected: 1";
    EXPECT_EQ(text_of(web_request(url)), "ok");
    // The break becomes %0D%0A in both places. The space is encoded in the request line, where it
    // would split the target, but stays a space in the Referer.
    EXPECT_EQ(server.last_request(), "GET /h%0D%0AX-Injected:%201 HTTP/1.1\r\nHost: " + server.host_port() + "\r\n" +
                                         agent_line + "Accept: */*\r\nReferer: " + server.base_url() +
                                         "/h%0D%0AX-Injected: 1\r\nAccept-Language: zh-cn\r\n\r\n");
}

// Covers the three uses of Set-Cookie lines: collecting them, merging them into the caller's
// cookies, and leaving the caller's cookies alone when merging is off.
TEST(WebRequestAnswer, SetCookieCollectionAndMerge)
{
    LoopbackServer server(ok_answer("ok", "Set-Cookie: sid=9; path=/\r\nset-cookie: low=1\r\nSet-Cookie: u=2\r\n"),
                          "127.0.0.2");
    const std::string url = server.base_url() + "/k";

    // Filled beforehand to show that the call replaces the text and does not add to it.
    std::string response_cookies = "stale";
    std::string response_headers;
    web_request(url, {.response_cookies = &response_cookies, .response_headers = &response_headers});
    // Attributes such as path=/ are cut off, and the line spelled "set-cookie" in small letters is
    // not collected.
    EXPECT_EQ(response_cookies, "sid=9; u=2");
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(response_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(response_headers.find("Set-Cookie: u=2\r\n"), std::string::npos);
    // Each line ends with CR LF; the blank line that closes the block is not part of it.
    EXPECT_EQ(response_headers.substr(response_headers.size() - 2), "\r\n");
    EXPECT_EQ(response_headers.find("\r\n\r\n"), std::string::npos);

    std::string cookies = "a=1; u=old";
    web_request(url, {.cookies = &cookies, .response_cookies = &response_cookies});
    // New cookies come first, then the old ones whose names did not come again: u=2 replaces
    // u=old, and a=1 is put at the end.
    EXPECT_EQ(response_cookies, "sid=9; u=2; a=1");
    // The merged text is written to both variables, so the caller can pass `cookies` to the next
    // request as it is.
    EXPECT_EQ(cookies, response_cookies);

    // Set again, because the call above changed it.
    cookies = "a=1; u=old";
    web_request(url, {.cookies = &cookies, .response_cookies = &response_cookies, .auto_merge_cookies = false});
    EXPECT_EQ(response_cookies, "sid=9; u=2");
    EXPECT_EQ(cookies, "a=1; u=old");
}

// A block of 4999 bytes is handed out; at 5000 both the headers and the cookies taken from them
// come back empty.
TEST(WebRequestAnswer, HeaderBlockLimitIs4999Bytes)
{
    // A header block (status line and header lines, each CR LF ended) of exactly `size` bytes.
    // The padding is spread over two lines: some clients cut a single header line at 4 KiB.
    const auto answer_with_block = [](std::size_t size) {
        // These lines take 72 bytes, so a block of 4999 needs 4927 bytes of padding, split into
        // 2463 and 2464. The blank line after the block is not counted.
        const std::string fixed = "HTTP/1.1 200 OK\r\nSet-Cookie: k=v\r\nContent-Length: 4\r\nX-Pad: \r\nX-Pad2: \r\n";
        const std::size_t padding = size - fixed.size();
        return "HTTP/1.1 200 OK\r\nSet-Cookie: k=v\r\nContent-Length: 4\r\nX-Pad: " + std::string(padding / 2, 'p') +
               "\r\nX-Pad2: " + std::string(padding - padding / 2, 'q') + "\r\n\r\nbody";
    };
    for (const std::size_t size : {std::size_t{4999}, std::size_t{5000}}) {
        LoopbackServer server(answer_with_block(size), "127.0.0.2");
        // Both start as "stale", so the 5000 case proves that they are cleared and not just left
        // unset.
        std::string headers = "stale";
        std::string cookies = "stale";
        const Bytes body =
            web_request(server.base_url() + "/big", {.response_cookies = &cookies, .response_headers = &headers});
        EXPECT_EQ(text_of(body), "body") << size;  // the body is kept either way
        if (size == 4999) {
            EXPECT_EQ(headers.size(), 4999u);
            EXPECT_EQ(cookies, "k=v");
        } else {
            EXPECT_EQ(headers, "");
            EXPECT_EQ(cookies, "");
        }
    }
}

// The port was free a moment ago and nothing listens on it, so the connection is refused. The send
// was tried, so the output variables are cleared.
TEST(WebRequestFailure, UnreachableHostGivesEmptyResults)
{
    const std::string url = "http://127.0.0.3:" + std::to_string(closed_loopback_port("127.0.0.3")) + "/x";
    std::string headers = "stale";
    std::string response_cookies = "stale";
    EXPECT_TRUE(web_request(url, {.response_cookies = &response_cookies, .response_headers = &headers}).empty());
    EXPECT_EQ(headers, "");
    EXPECT_EQ(response_cookies, "");

    // With cookies given, merging still runs against an empty new text.
    std::string cookies = "a=1;";
    web_request(url, {.cookies = &cookies, .response_cookies = &response_cookies});
    // The merge also tidies the text: "a=1;" comes back without its closing semicolon, in both
    // variables.
    EXPECT_EQ(response_cookies, "a=1");
    EXPECT_EQ(cookies, "a=1");
}

// Unlike a refused connection, an address without a host stops the call early: old headers are not
// cleared, cookies are not merged, and the body text is not stored in the caller's bytes.
TEST(WebRequestFailure, NoConnectionLeavesTheCallersVariablesAlone)
{
    // An empty host gives no connection: nothing is touched.
    std::string headers = "kept";
    std::string cookies = "c=1";
    Bytes body_bytes;
    EXPECT_TRUE(web_request("http:///x",
                            {.method = 1, .body = "x=1", .cookies = &cookies, .response_headers = &headers},
                            {.body_bytes = &body_bytes})
                    .empty());
    EXPECT_EQ(headers, "kept");
    EXPECT_EQ(cookies, "c=1");
    EXPECT_TRUE(body_bytes.empty());
}

// A live server waits at the very address a wrong reading would reach, so a mistake shows up as
// "reached" or as a recorded request.
TEST(WebRequestFailure, AHostThatNoNameCanBeIsNotLookedUp)
{
    // url_host keeps "x@" and "?q=1" as part of the host; such a name cannot be resolved, and
    // the address must not be reread as user "x" at 127.0.0.2 (which would add an
    // Authorization line) or as host 127.0.0.2 with the target "/?q=1...".
    LoopbackServer server(ok_answer("reached"), "127.0.0.2");
    const std::string port = std::to_string(server.port());
    // The list needs one element type, so the plain literal is wrapped as a std::string like the
    // joined ones.
    for (const std::string& url : {"http://x@127.0.0.2:" + port + "/p", "http://x:y@127.0.0.2:" + port + "/p",
                                   std::string("http://127.0.0.2?q=1")}) {
        std::string headers = "stale";
        std::string cookies = "a=1";
        EXPECT_TRUE(web_request(url, {.cookies = &cookies, .response_headers = &headers}).empty()) << url;
        EXPECT_EQ(headers, "") << url;  // a failed send, as for a name not found
        // Merging with an empty answer leaves the caller's cookie as it was.
        EXPECT_EQ(cookies, "a=1") << url;
    }
    // Looks at all three addresses at once, since the server outlives the loop.
    EXPECT_TRUE(server.requests().empty());
}

TEST(WebRequestFailure, ResetMidBodyKeepsWhatArrivedAndTheHeaders)
{
    LoopbackServer server(
        [](const std::string&, int) {
            // Promises 1000 bytes, sends 7 and then resets. The server waits 200 ms before the
            // reset, which gives the client time to read them.
            return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial", true};
        },
        "127.0.0.2");
    std::string headers;
    const Bytes body = web_request(server.base_url() + "/r", {.response_headers = &headers});
    // A broken transfer gives the bytes that came and not an empty result, so a caller cannot tell
    // from the body alone that it was cut short.
    EXPECT_EQ(text_of(body), "partial");
    EXPECT_EQ(headers, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n");
}

// A body of exactly the cap is returned whole; one byte more gives an empty result, not a
// shortened one. The rows try the default cap, a raised one and a small one.
TEST(WebRequestBounds, AnswersPastTheirCapAreFailedReads)
{
    struct Case {
        std::size_t body_size;
        std::size_t max_answer_bytes;  // 0: the default
        bool whole;
    };
    const Case cases[] = {
        {default_max_answer_bytes, 0, true},
        {default_max_answer_bytes + 1, 0, false},
        {default_max_answer_bytes + 1, 2 * default_max_answer_bytes, true},
        {1000, 999, false},
    };
    for (const Case& c : cases) {
        const std::string body(c.body_size, 'z');
        LoopbackServer server(ok_answer(body), "127.0.0.2");
        HttpRequestOptions options;
        // Zero in the table leaves the option untouched, so the default is what gets tested.
        if (c.max_answer_bytes != 0) options.max_answer_bytes = c.max_answer_bytes;
        const Bytes answer = web_request(server.base_url() + "/huge", options);
        // With a cap of 999, for example, the 1000-byte body must come back with size 0.
        EXPECT_EQ(answer.size(), c.whole ? c.body_size : 0) << c.body_size << " of at most " << c.max_answer_bytes;
    }
}

// An answer that a drip of 2 bytes per second takes 200 s to send (the header block at once, then the body): never slow
// enough for the stall bound, so only the overall deadline ends the exchange.
// The bounds checked below are far under 200 s and far over the deadlines, so
// that a loaded machine cannot make them fail.
ScriptedReply two_hundred_second_drip() { return dripped_reply(ok_answer(std::string(400, 'd')), 2); }

// At 2 bytes per second the body comes one byte every 500 ms, so only a few of its 400 bytes can
// arrive within the 2000 ms allowed.
TEST(WebRequestBounds, AGivenDeadlineEndsADrippingAnswer)
{
    LoopbackServer server([](const std::string&, int) { return two_hundred_second_drip(); }, "127.0.0.2");
    // The steady clock is used because a change of the system time cannot disturb it.
    const auto start = std::chrono::steady_clock::now();
    const Bytes body = web_request(server.base_url() + "/drip", {.total_timeout_ms = 2000});
    // Measured before the server is destroyed, so the time its thread takes to stop is not
    // counted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Says only that the body is incomplete; how many bytes came by the deadline depends on
    // timing.
    EXPECT_LT(body.size(), 400u);
}

// Without a deadline of the caller's, the sum of the step time-outs holds, at
// most a minute.
TEST(WebRequestBounds, TheDefaultDeadlineEndsADrippingAnswerWithinAMinute)
{
    LoopbackServer server([](const std::string&, int) { return two_hundred_second_drip(); }, "127.0.0.2");
    const auto start = std::chrono::steady_clock::now();
    const Bytes body = web_request(server.base_url() + "/drip");
    // Twice the minute the call may take, and still well below the 200 s of the full answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    EXPECT_LT(body.size(), 400u);
}

// One server plays both ends: paths starting with /start are redirected and any other path gets
// the final answer. The same address is then asked again with no_redirect to see the first answer
// itself.
TEST(WebRequestRedirect, FollowedUnlessNoRedirect)
{
    LoopbackServer server(
        [](const std::string& request, int) {
            // Both verbs are matched because the first call below posts and the second uses the
            // default method.
            if (request.rfind("POST /start", 0) == 0 || request.rfind("GET /start", 0) == 0) {
                return ScriptedReply{
                    http_answer("HTTP/1.1 302 Found", "Location: /final#part\r\nSet-Cookie: hop=1\r\n", "moved")};
            }
            return ScriptedReply{ok_answer("arrived", "Set-Cookie: end=2\r\n")};
        },
        "127.0.0.2");
    const std::string url = server.base_url() + "/start";

    std::string headers, cookies;
    Bytes body =
        web_request(url, {.method = 1, .body = "x=1", .response_cookies = &cookies, .response_headers = &headers});
    EXPECT_EQ(text_of(body), "arrived");
    // The hop=1 cookie set by the redirect is not reported.
    EXPECT_EQ(cookies, "end=2");  // only the final answer's cookies
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(headers.find("Location"), std::string::npos);
    // An assertion that ends the test here, because the checks below index the second request.
    ASSERT_EQ(server.requests().size(), 2u);
    // A POST answered by 302 continues as a GET without body; the Location's fragment stays here.
    EXPECT_EQ(server.requests()[1].rfind("GET /final HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.requests()[1].find("Content-Length"), std::string::npos);

    // The 302 now counts as the final answer, so its own body, headers and cookie are returned,
    // and just one more request is made, three in all.
    body = web_request(url, {.response_cookies = &cookies, .response_headers = &headers, .no_redirect = true});
    EXPECT_EQ(text_of(body), "moved");
    EXPECT_NE(headers.find("Location: /final#part\r\n"), std::string::npos);
    EXPECT_EQ(cookies, "hop=1");
    EXPECT_EQ(server.requests().size(), 3u);
}

// The redirect leads to another address. Cookie and Authorization must not follow it there, while
// an ordinary line such as X-Keep does.
TEST(WebRequestRedirect, CookieAndAuthorizationLinesStayWithTheFirstHost)
{
    // Built before `first`, whose Location line needs this server's port.
    LoopbackServer other(ok_answer("elsewhere"), "127.0.0.12");
    LoopbackServer first(http_answer("HTTP/1.1 302 Found", "Location: " + other.base_url() + "/land\r\n", ""),
                         "127.0.0.2");
    std::string cookies = "sid=secret";
    const Bytes body = web_request(
        first.base_url() + "/go",
        {.cookies = &cookies, .extra_headers = "Authorization: Basic eDp5\r\nX-Keep: 1", .add_default_headers = false});
    EXPECT_EQ(text_of(body), "elsewhere");
    EXPECT_NE(first.last_request().find("\r\nCookie: sid=secret\r\n"), std::string::npos);
    EXPECT_NE(first.last_request().find("\r\nAuthorization: Basic eDp5\r\n"), std::string::npos);
    // The full comparison also proves that neither line was sent under another spelling.
    EXPECT_EQ(other.last_request(),
              "GET /land HTTP/1.1\r\nHost: " + other.host_port() + "\r\n" + agent_line + "X-Keep: 1\r\n\r\n");
}

TEST(WebRequestRedirect, NoFormAndNoCredentialsGoToAnotherOrigin)
{
    expect_redirect_table([](const RedirectTableRequest& request) {
        std::string cookies = request.cookie;
        return web_request(request.url, {.method = request.post ? 1 : 0,
                                         .body = request.form,
                                         .cookies = &cookies,
                                         .extra_headers = "Authorization: " + request.authorization});
    });
}

// Each answer points back to the same path, so only the client's own limit ends the chain. The
// last 302 is then returned like a normal answer, with its body.
TEST(WebRequestRedirect, EndlessRedirectsStopAfterABoundedNumberOfHops)
{
    LoopbackServer server(http_answer("HTTP/1.1 302 Found", "Location: /again\r\n", "loop"), "127.0.0.2");
    const Bytes body = web_request(server.base_url() + "/again");
    EXPECT_EQ(text_of(body), "loop");
    // The first request is not a redirect, hence the one added to the limit.
    EXPECT_EQ(static_cast<long>(server.requests().size()), net_max_redirects + 1);
}

// A plain HTTP request through a proxy carries the full address in its request line, and Host
// names the target and not the proxy.
TEST(WebRequestProxy, HttpProxyGetsTheAbsoluteFormRequest)
{
    // The proxy answers itself; the target address is never contacted.
    LoopbackServer proxy(ok_answer("via proxy"), "127.0.0.4");
    const std::string url = "http://127.0.0.5:81/p?q=1";
    const Bytes body = web_request(url, {.proxy = proxy.host_port()});
    EXPECT_EQ(text_of(body), "via proxy");
    EXPECT_EQ(proxy.last_request(),
              "GET http://127.0.0.5:81/p?q=1 HTTP/1.1\r\n"
              "Host: 127.0.0.5:81\r\n" +
                  agent_line + "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n\r\n");
}

// Checks the handshake the relay recorded as well as the answer, so a client that went straight to
// the server would fail.
TEST(WebRequestProxy, SocksProxyRelaysToTheTarget)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine's WinInet has no SOCKS client: the request never reaches the proxy";
#endif
    LoopbackServer server(ok_answer("through socks"), "127.0.0.2");
    RelayProxy proxy(RelayProxy::Kind::socks4, "127.0.0.4");
    const Bytes body = web_request(server.base_url() + "/s", {.proxy = proxy.host_port()}, {.socks_proxy = true});
    EXPECT_EQ(text_of(body), "through socks");
    ASSERT_EQ(proxy.handshakes().size(), 1u);
    const std::string handshake = proxy.handshakes()[0];
    // Eight fixed bytes and the zero that ends the user id are the least a handshake can hold;
    // checked before the bytes are indexed.
    ASSERT_GE(handshake.size(), 9u);
    EXPECT_EQ(handshake[0], 4);  // SOCKS version 4, CONNECT
    EXPECT_EQ(handshake[1], 1);
    // The port comes high byte first: 8080 arrives as 0x1F and 0x90, and 31 * 256 + 144 = 8080.
    // The casts matter because a plain char may be signed and would make 0x90 negative.
    EXPECT_EQ((static_cast<unsigned char>(handshake[2]) << 8) | static_cast<unsigned char>(handshake[3]),
              server.port());
    EXPECT_EQ(handshake.substr(4, 4), std::string("\x7f\x00\x00\x02", 4));
    // Through SOCKS the server gets the plain path, not the full address an HTTP proxy is given.
    EXPECT_EQ(server.last_request().rfind("GET /s HTTP/1.1\r\n", 0), 0u);
}

// Each test gets its own fixture, and with it a new server and certificate.
class WebRequestTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests below can rely on a
        // working server.
        if (!tls_.ready()) {
            GTEST_SKIP() << tls_.not_ready_reason();
        }
        net_set_extra_ca_file(tls_.certificate_path());
    }
    // The CA file is set apart from any request, so it is cleared here; the file itself is deleted
    // when tls_ goes, right after this.
    void TearDown() override { net_set_extra_ca_file(""); }
    TlsServer tls_;
};

TEST_F(WebRequestTls, VerifiedAgainstTheExtraCaFile)
{
    // Capital scheme: still secure, default agent reaches the server.
    const std::string url = "HTTPS://127.0.0.1:" + std::to_string(tls_.port()) + "/secure";
    EXPECT_EQ(text_of(web_request(url)), "secure");
    EXPECT_EQ(tls_.last_user_agent(), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");

    net_set_extra_ca_file("");  // the system store alone does not trust the test certificate
    std::string headers = "stale";
    EXPECT_TRUE(web_request(url, {.response_headers = &headers}).empty());
    EXPECT_EQ(headers, "");
}

#ifndef _WIN32
// A CA file that cannot be used is refused when it is set, at once (a FIFO is
// not waited on, a huge file not read), with a line naming the setting; HTTPS
// then fails instead of going on with another set of trust than asked for.
TEST_F(WebRequestTls, UnusableCaFileIsRefusedAtOnceAndHttpsFails)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("marvoli-ca-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string fifo = (folder / "fifo.pem").string(), oversize = (folder / "big.pem").string(),
                      no_certificate = (folder / "none.pem").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ifstream certificate(tls_.certificate_path(), std::ios::binary);
        std::ofstream big(oversize, std::ios::binary);
        big << certificate.rdbuf() << std::string(net_ca_file_max_bytes, '#');
        std::ofstream(no_certificate) << "no certificate here\n";
    }
    const std::string url = tls_.base_url() + "/secure";
    for (const auto& [path, reason] :
         std::vector<std::pair<std::string, std::string>>{{fifo, "is not a regular file"},
                                                          {folder.string(), "is not a regular file"},
                                                          {oversize, "is larger than allowed"},
                                                          {(folder / "absent.pem").string(), "does not exist"}}) {
        const std::string problem = net_set_extra_ca_file(path);
        EXPECT_NE(problem.find("ca_file"), std::string::npos) << problem;
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
        EXPECT_TRUE(web_request(url).empty()) << path;
    }
    EXPECT_EQ(net_set_extra_ca_file(no_certificate), "");
    EXPECT_TRUE(web_request(url).empty());
    EXPECT_EQ(net_set_extra_ca_file(tls_.certificate_path()), "");
    EXPECT_EQ(text_of(web_request(url)), "secure");
    fs::remove_all(folder);
}
#endif

TEST_F(WebRequestTls, RedirectsCrossBetweenHttpAndHttps)
{
    LoopbackServer plain(
        [this](const std::string& request, int) {
            // Only /up is redirected; any other path, such as the /down used below, gets the plain
            // answer.
            if (request.rfind("GET /up", 0) == 0) {
                return ScriptedReply{
                    http_answer("HTTP/1.1 302 Found", "Location: " + tls_.base_url() + "/secure\r\n", "")};
            }
            return ScriptedReply{ok_answer("plain again")};
        },
        "127.0.0.1");
    EXPECT_EQ(text_of(web_request(plain.base_url() + "/up")), "secure");
    // The other direction: the TLS server's /to handler sends the client back to the plain server.
    EXPECT_EQ(text_of(web_request(tls_.base_url() + "/to?url=" + plain.base_url() + "/down")), "plain again");
}

// For HTTPS the proxy is asked to open a tunnel, and the encrypted bytes then pass through its
// relay.
TEST_F(WebRequestTls, HttpsThroughAnHttpProxyTunnels)
{
    RelayProxy proxy(RelayProxy::Kind::http_connect, "127.0.0.4");
    const Bytes body = web_request(tls_.base_url() + "/secure", {.proxy = proxy.host_port()});
    EXPECT_EQ(text_of(body), "secure");
    ASSERT_EQ(proxy.handshakes().size(), 1u);
    const std::string host = "127.0.0.1:" + std::to_string(tls_.port());
    // The proxy sees the target's host and port and the agent line, but neither the path /secure
    // nor the default Accept and Referer lines.
    EXPECT_EQ(proxy.handshakes()[0], "CONNECT " + host + " HTTP/1.1\r\nHost: " + host + "\r\n" + agent_line + "\r\n");
}

}  // namespace
