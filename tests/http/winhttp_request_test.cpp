// winhttp_request and the scripted request object against raw loopback servers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/http/winhttp_request.h"
#include "platform/net/net_settings.h"
#include "tests/http/loopback_server.h"
#include "tests/http/redirect_table.h"
#include "tests/http/relay_proxy.h"
#include "tests/http/tls_server.h"
#include "tests/test_environment.h"

namespace {

// Drives winhttp_request and HttpRequestObject against small servers on loopback addresses and
// checks both ends of the exchange. A typical test starts a server with a canned answer or a
// callback that builds a ScriptedReply, makes the call with the server's base_url, then compares
// the recorded request text with the expected text and looks at the body, status, headers and
// cookies handed back. An exchange that fails shows up as an empty body with status 0. The line
// below is the agent line expected wherever a test leaves the default headers on and compares the
// whole request.
const std::string agent_line = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";

// Requests without a proxy use the environment's proxy setting: keep it empty here.
class WinHttpRequestTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so a proxy set on the
    // developer's machine cannot divert the direct requests.
    static void SetUpTestSuite() { clear_proxy_environment(); }
};

TEST_F(WinHttpRequestTest, AccessCodeCallSendsExactlyTheseLinesInThisOrder)
{
    LoopbackServer server(ok_answer("{\"kami\":\"K1\"}"), "127.0.0.6");
    const std::string url = server.base_url() + "/index/index/chaxun.html";
    // Method 1 goes out as POST. The caller's extra header lands right after Host, ahead of the
    // defaults, and the Referer is the requested address itself.
    const Bytes body =
        winhttp_request(url, {.method = 1, .body = "xz=1", .extra_headers = "X-Requested-With: XMLHttpRequest"});
    EXPECT_EQ(text_of(body), "{\"kami\":\"K1\"}");
    // The whole text is compared, so an added, missing or reordered line fails here.
    // Content-Length is 4 because "xz=1" has four bytes.
    EXPECT_EQ(server.last_request(),
              "POST /index/index/chaxun.html HTTP/1.1\r\n"
              "Host: " +
                  server.host_port() +
                  "\r\n"
                  "X-Requested-With: XMLHttpRequest\r\n"
                  "Accept: */*\r\n"
                  "Referer: " +
                  url +
                  "\r\n"
                  "Accept-Language: zh-cn\r\n" +
                  agent_line +
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 4\r\n\r\nxz=1");
}

TEST_F(WinHttpRequestTest, ALineBreakInTheAddressAddsNoHeaderLine)
{
    LoopbackServer server(ok_answer("ok"), "127.0.0.6");
    // A raw CR LF would end the request line and turn the rest into a header line of its own. It
    // must come out as %0D%0A both in the target and in the Referer; the space becomes %20 in the
    // target but stays a space in the Referer.
    const std::string url = server.base_url() + "/h\r\nX-Injected: 1";
    EXPECT_EQ(text_of(winhttp_request(url)), "ok");
    EXPECT_EQ(server.last_request(), "GET /h%0D%0AX-Injected:%201 HTTP/1.1\r\nHost: " + server.host_port() +
                                         "\r\nAccept: */*\r\nReferer: " + server.base_url() +
                                         "/h%0D%0AX-Injected: 1\r\nAccept-Language: zh-cn\r\n" + agent_line + "\r\n");
}

TEST_F(WinHttpRequestTest, TheTargetGoesOutWhole)
{
    LoopbackServer server(ok_answer("ok"), "127.0.0.6");
    struct Case {
        std::string rest, request_line;  // what follows "http://host:port"
    };
    // The part from '#' on is sent too, unlike what a browser does, so "K#1&type=2" reaches the
    // server uncut. A rest that begins with '?' or '#' gets a '/' in front: "?q=1" becomes
    // "/?q=1".
    const Case cases[] = {
        {"/a?b=1#frag", "GET /a?b=1#frag HTTP/1.1"},
        {"/login?code=K#1&type=2&session=s p", "GET /login?code=K#1&type=2&session=s%20p HTTP/1.1"},
        {"?q=1", "GET /?q=1 HTTP/1.1"},
        {"#only", "GET /#only HTTP/1.1"},
#ifdef _WIN32
        // WinHTTP would write these as UTF-8: they go out percent-encoded, the same bytes once decoded.
        {"/\xD6\xD0?q=\xCE\xC4", "GET /%D6%D0?q=%CE%C4 HTTP/1.1"},
#else
        {"/\xD6\xD0?q=\xCE\xC4", "GET /\xD6\xD0?q=\xCE\xC4 HTTP/1.1"},  // GBK bytes go out as they are
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(winhttp_request(server.base_url() + c.rest, {.add_default_headers = false})), "ok") << c.rest;
        const std::string request = server.last_request();
        // Cuts the text at the first CR LF, which leaves the request line alone.
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.request_line) << c.rest;
    }
}

TEST_F(WinHttpRequestTest, TimeoutValues)
{
    struct Case {
        // No value stands for "use the default of WinHttpRequestOptions", so that default is
        // checked too.
        std::optional<int> timeout_seconds;
        long expected_ms;  // all four phases
    };
    // Seconds become milliseconds: 30 gives 30000. Zero and -5 fall back to 15000; -1 has its own
    // meaning and is checked after the loop.
    const Case cases[] = {{30, 30000}, {0, 15000}, {-5, 15000}, {std::nullopt, 15000}, {1, 1000}};
    LoopbackServer server(ok_answer("ok"), "127.0.0.6");
    for (const Case& c : cases) {
        // A new object for each case, so values set by the case before cannot make this one pass.
        auto object = HttpRequestObject::create();
        // The object is lent to the call, which lets the test read afterwards which timeouts the
        // call set on it.
        winhttp_request(server.base_url() + "/t", {},
                        {.timeout_seconds = c.timeout_seconds.value_or(WinHttpRequestOptions{}.timeout_seconds),
                         .request_object = object.get()});
        const RequestTimeouts& set = object->timeouts();
        EXPECT_EQ(set.resolve_ms, c.expected_ms);
        EXPECT_EQ(set.connect_ms, c.expected_ms);
        EXPECT_EQ(set.send_ms, c.expected_ms);
        EXPECT_EQ(set.receive_ms, c.expected_ms);
    }

    // -1 leaves the object's own values: its defaults, or what was set before.
    auto object = HttpRequestObject::create();
    winhttp_request(server.base_url() + "/t", {}, {.timeout_seconds = -1, .request_object = object.get()});
    EXPECT_EQ(object->timeouts().connect_ms, RequestTimeouts{}.connect_ms);
    EXPECT_EQ(object->timeouts().receive_ms, RequestTimeouts{}.receive_ms);
    // 7000 differs from the 15000 fallback, so a call that replaced the object's values despite -1
    // would be noticed.
    object->set_timeouts(7000, 7000, 7000, 7000);
    winhttp_request(server.base_url() + "/t", {}, {.timeout_seconds = -1, .request_object = object.get()});
    EXPECT_EQ(object->timeouts().receive_ms, 7000);
}

TEST_F(WinHttpRequestTest, ASilentServerEndsTheExchangeAfterTheTimeout)
{
    // The answer has to come later than the one second allowed below; otherwise "late" would
    // arrive as a normal body.
    LoopbackServer server(
        [](const std::string&, int) {
            return ScriptedReply{ok_answer("late"), false, 4000};
        },
        "127.0.0.6");
    // The start values differ from the expected 0 and empty text, so a call that fails without
    // writing its outputs does not pass.
    int status = -1;
    std::string headers = "stale";
    const Bytes body = winhttp_request(server.base_url() + "/slow", {.response_headers = &headers},
                                       {.status_code = &status, .timeout_seconds = 1});
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headers, "");
}

TEST_F(WinHttpRequestTest, TheOverallDeadlineIsTheSumOfThePhasesAtMostAMinute)
{
    struct Case {
        long resolve_ms, connect_ms, send_ms, receive_ms;
        // Zero means no explicit total, and the sum of the phases counts. Any other value here
        // replaces that sum.
        long total_ms;  // set_total_timeout
        long expected_ms;
    };
    // Four phases of 1000 give 4000, and 30000 each would give 120000, cut to 60000. A total of
    // 90000 beside phases that sum to 4000 yields 60000, so it is the total that is capped, not
    // the smaller figure that is taken. The 0x7FFFFFFF row would overflow a 32-bit long if simply
    // added up, and must still end at 60000.
    const Case cases[] = {
        {15000, 15000, 15000, 15000, 0, 60000},
        {1000, 1000, 1000, 1000, 0, 4000},
        {0, 1000, 2000, 3000, 0, 6000},
        {0, 0, 0, 0, 0, 60000},  // the layer's bounds: 60 s to connect, 30 s to send and to receive
        {30000, 30000, 30000, 30000, 0, 60000},
        {1000, 1000, 1000, 1000, 2500, 2500},
        {1000, 1000, 1000, 1000, 90000, 60000},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 60000},
    };
    for (const Case& c : cases) {
        // No request is sent here: the deadline is worked out from the values set on the object.
        auto object = HttpRequestObject::create();
        object->set_timeouts(c.resolve_ms, c.connect_ms, c.send_ms, c.receive_ms);
        object->set_total_timeout(c.total_ms);
        EXPECT_EQ(object->total_timeout_ms(), c.expected_ms)
            << c.resolve_ms << " " << c.connect_ms << " " << c.send_ms << " " << c.receive_ms << " " << c.total_ms;
    }
}

// An answer dripped at 2 bytes per second (its body 200 s in all) never trips the 3 s
// stall bound: the sum of the four 3 s phases (12 s) ends it. The bound checked
// is far from both figures, so a loaded machine cannot make it fail. (With 1 s
// phases the stall bound would end it first: the transport's speed check is
// too coarse for a drip under one second.)
TEST_F(WinHttpRequestTest, ADrippingAnswerEndsAtTheOverallDeadline)
{
    LoopbackServer server([](const std::string&, int) { return dripped_reply(ok_answer(std::string(400, 'd')), 2); },
                          "127.0.0.6");
    int status = -1;
    // A steady clock is used because a change of the system time during the wait would distort the
    // measured span.
    const auto start = std::chrono::steady_clock::now();
    const Bytes body = winhttp_request(server.base_url() + "/drip", {}, {.status_code = &status, .timeout_seconds = 3});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    // Bytes had already arrived by the deadline, yet the unfinished body is dropped and the status
    // stays 0.
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(status, 0);
}

TEST_F(WinHttpRequestTest, AnswersPastTheirCapAreNoAnswer)
{
    struct Case {
        std::size_t body_size;
        std::size_t max_answer_bytes;  // 0: the default
        bool whole;
    };
    // The cap is inclusive: a body of exactly the cap is whole, one byte more is refused. The last
    // row sends that same larger body with a doubled cap and gets it back.
    const Case cases[] = {
        {default_max_answer_bytes, 0, true},
        {default_max_answer_bytes + 1, 0, false},
        {default_max_answer_bytes + 1, 2 * default_max_answer_bytes, true},
    };
    for (const Case& c : cases) {
        LoopbackServer server(ok_answer(std::string(c.body_size, 'z')), "127.0.0.6");
        HttpRequestOptions options;
        // Zero leaves the field alone, so the first two rows test the default of
        // HttpRequestOptions itself.
        if (c.max_answer_bytes != 0) options.max_answer_bytes = c.max_answer_bytes;
        int status = -1;
        const Bytes answer = winhttp_request(server.base_url() + "/huge", options, {.status_code = &status});
        // Sizes are compared rather than contents, so a failure prints two numbers instead of a
        // huge body.
        EXPECT_EQ(answer.size(), c.whole ? c.body_size : 0) << c.body_size << " of at most " << c.max_answer_bytes;
        // The server did answer 200 in the refused case, but an answer past the cap counts as
        // none, status included.
        EXPECT_EQ(status, c.whole ? 200 : 0);
    }
}

TEST_F(WinHttpRequestTest, HeaderLines)
{
    struct Case {
        const char* name;
        std::string extra_headers;
        bool fix_header_case;
        std::string expected;  // lines after Host, defaults off
    };
    // The keep-alive line is recognised in lower case as well. Spaces around a value are trimmed,
    // so "x-one:  v " becomes "X-One: v", and an empty line between two headers is passed over.
    // The line with the control byte is dropped alone; the line after it still goes out.
    const Case cases[] = {
        {"keep-alive line skipped", "connection: keep-alive\r\nx-a: 1", true, "X-A: 1\r\n"},
        {"a close line is set", "Connection: close\r\nX-A: 1", true, "Connection: close\r\nX-A: 1\r\n"},
        {"a single line without CR LF", "x-one:  v ", true, "X-One: v\r\n"},
        {"empty text sets nothing", "", true, ""},
        {"names kept when not fixed", "x-a: 1\r\n\r\nx-b: 2", false, "x-a: 1\r\nx-b: 2\r\n"},
        {"a line with a control byte is refused", "X-A: 1\x01\r\nX-B: 2", true, "X-B: 2\r\n"},
    };
    LoopbackServer server(ok_answer("ok"), "127.0.0.6");
    for (const Case& c : cases) {
        winhttp_request(
            server.base_url() + "/h",
            {.extra_headers = c.extra_headers, .add_default_headers = false, .fix_header_case = c.fix_header_case});
        // With the defaults off, nothing but Host and the expected lines may appear; for the empty
        // text the request ends right after Host.
        EXPECT_EQ(server.last_request(),
                  "GET /h HTTP/1.1\r\nHost: " + server.host_port() + "\r\n" + c.expected + "\r\n")
            << c.name;
    }
}

TEST_F(WinHttpRequestTest, ProxyCredentials)
{
    // A plain loopback server plays the proxy: it answers by itself and forwards nothing, so the
    // address in url need not exist. The absolute address in the request line shows that the
    // request was sent in proxy form.
    LoopbackServer proxy(ok_answer("via proxy"), "127.0.0.7");
    const std::string url = "http://127.0.0.8:82/p";

    // Proxy, user and password, credentials_for_proxy not given: one Basic line for the proxy.
    EXPECT_EQ(text_of(winhttp_request(url, {.proxy = proxy.host_port(), .add_default_headers = false},
                                      {.user_name = "user", .password = "pass"})),
              "via proxy");
    EXPECT_EQ(proxy.last_request(),
              "GET http://127.0.0.8:82/p HTTP/1.1\r\nHost: 127.0.0.8:82\r\n"
              "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");

    // Credentials for the server: no Proxy-Authorization line.
    winhttp_request(url, {.proxy = proxy.host_port(), .add_default_headers = false},
                    {.user_name = "user", .password = "pass", .credentials_for_proxy = 0});
    EXPECT_EQ(proxy.last_request(), "GET http://127.0.0.8:82/p HTTP/1.1\r\nHost: 127.0.0.8:82\r\n\r\n");

    // A proxy text that names no proxy for this scheme: the server gets no proxy credentials.
    LoopbackServer server_direct(ok_answer("direct"), "127.0.0.6");
    // The "https=" entry does not apply to an http address, so the request goes direct, with a
    // plain path in its request line. The credentials must be dropped then, or the server would
    // receive the proxy's password.
    EXPECT_EQ(text_of(winhttp_request(server_direct.base_url() + "/d",
                                      {.proxy = "https=" + proxy.host_port(), .add_default_headers = false},
                                      {.user_name = "user", .password = "pass"})),
              "direct");
    EXPECT_EQ(server_direct.last_request(), "GET /d HTTP/1.1\r\nHost: " + server_direct.host_port() + "\r\n\r\n");

    // A user name without a proxy sets no credentials at all.
    LoopbackServer server(ok_answer("direct"), "127.0.0.6");
    winhttp_request(server.base_url() + "/d", {.add_default_headers = false},
                    {.user_name = "user", .password = "pass"});
    EXPECT_EQ(server.last_request(), "GET /d HTTP/1.1\r\nHost: " + server.host_port() + "\r\n\r\n");
}

TEST_F(WinHttpRequestTest, ProxyCredentialsThroughATunnelReachOnlyTheProxy)
{
    TlsServer tls;
    if (!tls.ready()) {
        GTEST_SKIP() << tls.not_ready_reason();
    }
    // The server's certificate has to be accepted for this call, or the handshake inside the
    // tunnel would fail before any answer came.
    net_set_extra_ca_file(tls.certificate_path());
    RelayProxy proxy(RelayProxy::Kind::http_connect, "127.0.0.7");
    const Bytes body = winhttp_request(tls.base_url() + "/secure", {.proxy = proxy.host_port()},
                                       {.user_name = "user", .password = "pass"});
    // This comes before the checks because a failing ASSERT_EQ leaves the test at once, and the
    // certificate path would stay set for later tests.
    net_set_extra_ca_file("");
    EXPECT_EQ(text_of(body), "secure");
    // ASSERT rather than EXPECT: the next line reads element 0, which must exist.
    ASSERT_EQ(proxy.handshakes().size(), 1u);
    const std::string handshake = proxy.handshakes()[0];
    const std::string line = "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n";
    const std::size_t first = handshake.find(line);
    EXPECT_NE(first, std::string::npos);
    // Searching again from one past the first hit proves that the line was sent once, not twice.
    EXPECT_EQ(handshake.find(line, first + 1), std::string::npos);
    EXPECT_EQ(tls.last_proxy_authorization(), "");  // never forwarded to the server
}

TEST_F(WinHttpRequestTest, CookieTextLosesItsNameAndMerges)
{
    LoopbackServer server(ok_answer("ok", "Set-Cookie: k=v; Path=/\r\nSet-Cookie: m=n\r\n"), "127.0.0.6");
    const std::string url = server.base_url() + "/c";

    std::string cookies = "Cookie: a=1";
    std::string response_cookies;
    // With merging off, cookies still loses its "Cookie:" name, but the server's cookies go to
    // response_cookies alone.
    winhttp_request(url, {.cookies = &cookies,
                          .response_cookies = &response_cookies,
                          .auto_merge_cookies = false,
                          .add_default_headers = false});
    EXPECT_EQ(cookies, " a=1");  // the space before the first cookie stays
#ifdef _WIN32
    // WinHTTP trims the spaces that begin a header value before it writes the line.
    EXPECT_EQ(server.last_request(), "GET /c HTTP/1.1\r\nHost: " + server.host_port() + "\r\nCookie: a=1\r\n\r\n");
#else
    // Two spaces: one belongs to the header line, the other is the one kept in the cookie text.
    EXPECT_EQ(server.last_request(), "GET /c HTTP/1.1\r\nHost: " + server.host_port() + "\r\nCookie:  a=1\r\n\r\n");
#endif
    // Attributes such as Path are left out, and the pairs are joined in the order in which they
    // arrived.
    EXPECT_EQ(response_cookies, "k=v; m=n");

    cookies = "cookie: a=1; m=old";
    winhttp_request(url, {.cookies = &cookies, .response_cookies = &response_cookies});
    // The server's cookies come first and win: m=n replaces m=old, and a=1, which the server did
    // not set, is appended.
    EXPECT_EQ(response_cookies, "k=v; m=n; a=1");
    // Merging is on unless turned off, and it writes the result back into the caller's cookies,
    // ready for the next call.
    EXPECT_EQ(cookies, response_cookies);
}

TEST_F(WinHttpRequestTest, StatusHeadersAndFailures)
{
    LoopbackServer server(http_answer("HTTP/1.1 404 Not Found", "X-Why: gone\r\n", "missing"), "127.0.0.6");
    int status = 0;
    std::string headers;
    // A 404 is a complete answer, so its body, status and headers are handed out as they would be
    // for 200.
    EXPECT_EQ(
        text_of(winhttp_request(server.base_url() + "/nf", {.response_headers = &headers}, {.status_code = &status})),
        "missing");
    EXPECT_EQ(status, 404);
    EXPECT_EQ(headers, "X-Why: gone\r\nContent-Length: 7\r\n");  // no status line

    // Nobody listens there (the server is bound to 127.0.0.6 only): empty body, status 0,
    // empty headers, and the given cookies merged with nothing.
    std::string cookies = "a=1";
    std::string response_cookies = "stale";
    status = -1;
    EXPECT_TRUE(
        winhttp_request("http://127.0.0.9:" + std::to_string(server.port()) + "/x",
                        {.cookies = &cookies, .response_cookies = &response_cookies, .response_headers = &headers},
                        {.status_code = &status})
            .empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headers, "");
    EXPECT_EQ(response_cookies, "a=1");

    // A connection that breaks in the middle of the body is no answer either: nothing of
    // the part that arrived, nor its status or headers, is handed out.
    LoopbackServer breaking(
        [](const std::string&, int) {
            // The header announces 1000 bytes but just the seven of "partial" follow, so the
            // length shows that the body is incomplete.
            return ScriptedReply{"HTTP/1.1 200 OK\r\nSet-Cookie: p=1\r\nContent-Length: 1000\r\n\r\npartial", true};
        },
        "127.0.0.6");
    status = -1;
    headers = "stale";
    response_cookies = "stale";
    EXPECT_TRUE(winhttp_request(breaking.base_url() + "/r",
                                {.response_cookies = &response_cookies, .response_headers = &headers},
                                {.status_code = &status})
                    .empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headers, "");
    // The Set-Cookie line did arrive before the break, but p=1 must not come through from a failed
    // exchange.
    EXPECT_EQ(response_cookies, "");
    // One recorded request means that the broken exchange was not tried again.
    EXPECT_EQ(breaking.requests().size(), 1u);
}

TEST_F(WinHttpRequestTest, BodiesAndRedirects)
{
    LoopbackServer server(
        [](const std::string& request, int) {
            // The spaces on both sides tie the match to the target in the request line. A Referer
            // that ends in /jump does not match, so the request for /land gets the final answer.
            if (request.find(" /jump ") != std::string::npos) {
                return ScriptedReply{http_answer("HTTP/1.1 302 Found", "Location: /land\r\n", "jump")};
            }
            return ScriptedReply{ok_answer("landed")};
        },
        "127.0.0.6");
    // The body text goes out whatever the method; body bytes win over it.
    winhttp_request(server.base_url() + "/b", {.body = "t=1", .add_default_headers = false});
    EXPECT_EQ(server.last_request(),
              "GET /b HTTP/1.1\r\nHost: " + server.host_port() + "\r\nContent-Length: 3\r\n\r\nt=1");
    // Method 3 goes out as PUT. Content-Length is 1, the size of the bytes, not the 3 of the body
    // text.
    winhttp_request(server.base_url() + "/b", {.method = 3, .body = "t=1", .add_default_headers = false},
                    {.body_bytes = Bytes{'B'}});
    EXPECT_EQ(server.last_request(),
              "PUT /b HTTP/1.1\r\nHost: " + server.host_port() + "\r\nContent-Length: 1\r\n\r\nB");

    int status = 0;
    EXPECT_EQ(text_of(winhttp_request(server.base_url() + "/jump", {}, {.status_code = &status})), "landed");
    EXPECT_EQ(status, 200);
    // With redirects off, the 302 itself is the answer, with its own body and status.
    EXPECT_EQ(text_of(winhttp_request(server.base_url() + "/jump", {.no_redirect = true}, {.status_code = &status})),
              "jump");
    EXPECT_EQ(status, 302);
}

TEST_F(WinHttpRequestTest, NoFormAndNoCredentialsGoToAnotherOrigin)
{
    expect_redirect_table([](const RedirectTableRequest& request) {
        std::string cookies = request.cookie;
        return winhttp_request(request.url, {.method = request.post ? 1 : 0,
                                             .body = request.form,
                                             .cookies = &cookies,
                                             .extra_headers = "Authorization: " + request.authorization});
    });
}

TEST_F(WinHttpRequestTest, ABorrowedObjectKeepsItsCookiesBetweenCalls)
{
    LoopbackServer server(
        [](const std::string&, int index) {
            // The index counts requests from 0, so the cookie is set once, by the first answer. If
            // the second request carries it, it came from the object.
            return ScriptedReply{index == 0 ? ok_answer("first", "Set-Cookie: sess=42; Path=/\r\n")
                                            : ok_answer("again")};
        },
        "127.0.0.6");
    auto object = HttpRequestObject::create();
    ASSERT_TRUE(object);
    const std::string url = server.base_url() + "/s";
    // The test keeps ownership and passes a plain pointer, so the object outlives both calls.
    EXPECT_EQ(text_of(winhttp_request(url, {.add_default_headers = false}, {.request_object = object.get()})), "first");
    EXPECT_EQ(text_of(winhttp_request(url, {.add_default_headers = false}, {.request_object = object.get()})), "again");
    // The leading CR LF makes this match a whole header line.
    EXPECT_NE(server.last_request().find("\r\nCookie: sess=42\r\n"), std::string::npos);

    // A new object shares nothing with it.
    winhttp_request(url, {.add_default_headers = false});
    EXPECT_EQ(server.last_request().find("Cookie"), std::string::npos);
}

}  // namespace
