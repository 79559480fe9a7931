// Requests no client should send: each gets a clear refusal, and the program
// keeps serving and ends cleanly afterwards.
#include <gtest/gtest.h>

#include "sim_harness.h"

namespace {

// Starts one simulator process, sends it a table of malformed or misplaced requests as raw text,
// and checks the HTTP status of each reply and, where one is given, the msg of its JSON body. The
// requests go to the same process one after another, so harm done by one can show in those after
// it. A normal login and a clean stop close the test.
std::string status_line(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }
std::string body_of(const std::string& reply)
{
    // The first empty line ends the headers, and 4 is the length of that separator. A reply
    // without one gives an empty body.
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
}

TEST(SimBadRequests, RefusedClearlyWithoutHarm)
{
    ScratchFolder dir;
    SimProcess sim;
    ASSERT_TRUE(sim.start(sim_args("127.0.0.1", dir.path() + "/state", {"--code", "star=GOODCODE"})));
    const int star = port_of(sim.url("star"));
    const int panda = port_of(sim.url("panda"));
    const int app = port_of(sim.url("app"));
    // Content-Length is counted from the body, so the framing stays right whatever bytes a row
    // puts in it.
    auto post = [](const std::string& path, const std::string& body) {
        return "POST " + path +
               " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    auto get = [](const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    };

    struct Case {
        std::string name;
        int port;
        std::string request;
        std::string status;     // the status line's code
        std::u8string message;  // expected msg of the JSON refusal; empty: not checked
    };
    // The message names the first field found absent: without any fields it is cdKey, with cdKey
    // given it is type. A code in GBK bytes is answered with 200 and a refusal in the body, like
    // an unknown code. The last row passes its length, 16, because the text holds a zero byte at
    // which a string made from the bare literal would end.
    const std::vector<Case> cases = {
        {"login without fields", star, get("/api/index4/login"), "400", u8"缺少参数 cdKey"},
        {"login without type", star, get("/api/index4/login?cdKey=GOODCODE&proxyId=-1"), "400", u8"缺少参数 type"},
        {"qrcode without session", star, get("/api/index4/qrcode?type=1"), "400", u8"缺少参数 session"},
        {"unknown path", star, get("/admin.php"), "404", u8"接口不存在"},
        {"login by POST on Star", star, post("/api/index4/login", "cdKey=GOODCODE&type=1"), "404", u8"接口不存在"},
        {"garbage form", panda, post("/api/index4/login", "\x01\x02&&==%zz%\xff\xfe"), "400", u8"缺少参数 proxyId"},
        {"huge body", panda, post("/api/index4/login", std::string(1 << 20, 'a')), "413", u8""},
        {"huge target", star, get("/api/index4/login?cdKey=" + std::string(20000, 'A')), "414", u8""},
        {"app-init by GET", app, get("/api/app/appinit/?safecode=x"), "404", u8"接口不存在"},
        {"GBK bytes in the code", star,
         get("/api/index4/login?cdKey=\xc4\xe3\xba\xc3&type=1&session=&proxyId=-1&cid=-1"), "200",
         u8"权限码不存在，请检查后重新输入"},
        {"not HTTP at all", star, std::string("\x16\x03\x01\x02\x00garbage\r\n\r\n", 16), "400", u8""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = raw_exchange("127.0.0.1", c.port, c.request);
        // The spaces keep the code from being found inside a longer number: "HTTP/1.1 400 Bad
        // Request" holds " 400 ".
        EXPECT_NE(status_line(reply).find(" " + c.status + " "), std::string::npos) << status_line(reply);
        if (!c.message.empty()) {
            nlohmann::json answer = parse_json(body_of(reply));
            // Refusals carry code 0 in the body whether the status is 400, 404 or 200.
            EXPECT_EQ(answer["code"], 0) << body_of(reply);
            EXPECT_EQ(answer["msg"], utf8(c.message));
        }
    }

    // Still serving, and a clean exit (the sanitizers report at exit).
    nlohmann::json login = parse_json(http_get(star_login_url(sim.url("star"), "GOODCODE", "1")).body);
    // 1 marks success, against the 0 of the refusals above.
    EXPECT_EQ(login["code"], 1);
    EXPECT_EQ(sim.stop(), 0) << sim.stderr_text();
}

}  // namespace
