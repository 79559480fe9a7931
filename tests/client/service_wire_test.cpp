// The service pages' handlers against raw loopback servers on the services'
// ports: the exact bytes each action sends, the checks that send nothing, no
// answer at all, status answers of every kind, and the busy cursor during
// every request.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "client/client_state.h"
#include "client/window/window_events.h"
#include "tests/client/private_loopback.h"
#include "tests/client/recording_window.h"
#include "tests/http/loopback_server.h"
#include "tests/test_environment.h"

namespace {

using C = Control;

// The lines that follow Host in the services' requests. The distributor's form has them in another
// order, so its test spells them out.
const std::string default_lines_after_host =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
    "Accept: */*\r\n";

// An answer for every service path: a login with a session, a QR code, a status.
std::string service_answer(const std::string& request)
{
    // The paths are told apart by their text, and whatever matches neither check counts as a
    // login. The login body carries both a session, which the Star and Piggy pages send on in
    // their second request, and a picture, since the Panda page makes one request only.
    if (request.find("/api/index4/qrcode?") != std::string::npos)
        return json_answer(R"({"code":1,"data":{"qrCodeBase64":"data:image/png;base64,QUJD"}})");
    if (request.find("/api/index4/check?") != std::string::npos) return json_answer(R"({"code":0,"msg":"none"})");
    return json_answer(R"({"code":1,"msg":"ok","data":{"session":"S-42","QrBase64":"data:image/png;base64,QUJD"}})");
}

// Puts all three services on one private loopback address, so that only the port tells them apart.
// Tests press controls through click() and then compare what the servers received with what the
// window recorded.
class HandlersOnTheWire : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clear_proxy_environment(); }
    void SetUp() override
    {
        // Mode, regions and session are globals that outlive a test, so each test starts by
        // clearing them.
        release_client_state();
        Settings settings;
        settings.star_host = settings.piggy_host = settings.panda_host = address;
        // Nothing listens there until a test starts its servers.
        settings.distributor_url = "http://" + address + ":9/index/index/chaxun.html";
        settings.manual_claim_image_url = "https://" + address + ":9/urlwx/tovbex.php";
        apply_client_settings(settings);
    }
    void TearDown() override
    {
        // These checks hold for every test here, failed requests included: each busy cursor that
        // was put up has been taken down again, and no message box opened while one was up.
        EXPECT_EQ(window.busy_depth.load(), 0);
        for (const auto& message : window.messages) EXPECT_FALSE(message.while_busy) << message.text;
        release_client_state();
    }

    // The three services and the distributor, each answering with `answer`
    // and noting whether the busy cursor was up when a request came.
    using Answer = std::function<std::string(const std::string& request)>;
    // Each server keeps its own copy of `answer`, so the caller may pass a temporary. The ports
    // are fixed, so a second call needs the earlier servers in `services` destroyed first.
    void start_servers(const Answer& answer = service_answer)
    {
        for (int port : {5959, 7979, 6969}) {
            services.push_back(std::make_unique<LoopbackServer>(
                [this, answer](const std::string& request, int) {
                    note_busy_cursor();
                    return ScriptedReply{answer(request)};
                },
                address, port));
            ASSERT_TRUE(services.back()->listening()) << "port " << port;
        }
        distributor.emplace(
            [this](const std::string&, int) {
                note_busy_cursor();
                return ScriptedReply{json_answer(R"({"code":1,"kami":"K-7"})")};
            },
            address);
        ASSERT_TRUE(distributor->listening());
        // The distributor's port is known only once it listens, so the settings are applied a
        // second time, as a copy of the current ones with just this URL changed.
        apply_client_settings([&] {
            Settings settings = client_settings;
            settings.distributor_url = distributor_url();
            return settings;
        }());
    }
    // Runs on a server thread while the client waits for its answer. It only counts, and the test
    // checks the count afterwards on its own thread.
    void note_busy_cursor()
    {
        if (window.busy_depth != 1) ++requests_without_busy_cursor;
    }
    std::string distributor_url() const
    {
        return "http://" + address + ":" + std::to_string(distributor->port()) + "/index/index/chaxun.html";
    }
    // Every request that reached the services and then the distributor, each server's in the order they came.
    std::vector<std::string> all_requests() const
    {
        std::vector<std::string> all;
        for (const auto& service : services)
            for (const auto& request : service->requests()) all.push_back(request);
        if (distributor)
            for (const auto& request : distributor->requests()) all.push_back(request);
        return all;
    }
    // The requests that came since `before` (an earlier all_requests()); every action talks to one server.
    std::vector<std::string> requests_since(const std::vector<std::string>& before) const
    {
        std::vector<std::string> now = all_requests(), added;
        std::vector<std::string> old = before;
        for (const auto& request : now) {
            const auto found = std::find(old.begin(), old.end(), request);
            if (found != old.end()) {
                old.erase(found);
            } else {
                added.push_back(request);
            }
        }
        return added;
    }

    void click(Control control) { on_control_event(window, control); }
    // Picking an item in the recording window doesn't run the handler, so the event is sent
    // separately.
    void choose(Control list, int index)
    {
        window.choose(list, index);
        click(list);
    }

    const std::string address = private_loopback_address();
    RecordingWindow window;
    std::vector<std::unique_ptr<LoopbackServer>> services;
    // Empty until start_servers() runs, which lets a test work with no server at all;
    // all_requests() then skips it.
    std::optional<LoopbackServer> distributor;
    // Atomic because the servers' threads raise it while the test's thread reads it.
    std::atomic<int> requests_without_busy_cursor{0};
};

// Builds the full expected GET. The Referer is the request's own URL with its query, so `target`
// shows up twice in the result.
std::string get_request(const std::string& host_port, const std::string& target)
{
    const std::string url = "http://" + host_port + target;
    return "GET " + target + " HTTP/1.1\r\nHost: " + host_port + "\r\n" + default_lines_after_host + "Referer: " + url +
           "\r\nAccept-Language: zh-cn\r\n\r\n";
}

// Compares whole requests as strings, so a change in the order of headers, in their spelling or in
// an empty parameter fails the test.
TEST_F(HandlersOnTheWire, EachActionSendsExactlyTheseBytes)
{
    start_servers();
    const std::string star = address + ":5959", piggy = address + ":7979", panda = address + ":6969";

    window.texts[C::编辑框_输入权限码_星星] = "AC-1";
    window.texts[C::编辑框_输入权限码_小猪] = "AC-2";
    window.texts[C::编辑框_输入权限码_熊猫] = "AC-3";
    click(C::单选框_检测并删除模式_星星);  // mode "1" for every page
    choose(C::组合框_地区_小猪, 0);        // the prompt item: "-11"
    choose(C::组合框_地区_熊猫, 2);        // 河北: "1"

    struct Case {
        Control button;
        std::vector<std::string> requests;  // in the order sent
    };
    const std::string form_lines = "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string distributor_target = "/index/index/chaxun.html";
    // Usable only after start_servers(), as it asks the distributor for its port. The fixed length
    // of 4 fits the bodies used below, such as "xz=3".
    auto distributor_post = [&](const std::string& body) {
        const std::string host_port = address + ":" + std::to_string(distributor->port());
        return "POST " + distributor_target + " HTTP/1.1\r\nHost: " + host_port +
               "\r\nX-Requested-With: XMLHttpRequest\r\nAccept: */*\r\nReferer: " + distributor_url() +
               "\r\nAccept-Language: zh-cn\r\n"
               "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n" +
               form_lines + "Content-Length: 4\r\n\r\n" + body;
    };
    // The choices made above can be followed into the requests: the mode becomes type=1 on all
    // three pages, Piggy's prompt item becomes proxyId=-11 and Panda's third item proxyId=1. Star
    // sends -1 without any region having been chosen. The session S-42 in the second GET comes
    // from the answer to the first. Panda's body has 32 bytes: 9 for proxyId=1, 4 for cid=, 10 for
    // cdKey=AC-3, 6 for type=1 and 3 ampersands.
    const Case cases[] = {
        {C::按钮_获取二维码_星星,
         {get_request(star, "/api/index4/login?cdKey=AC-1&type=1&session=&proxyId=-1&cid=-1"),
          get_request(star, "/api/index4/qrcode?session=S-42&type=1&cid=-1&logintype=0&proxyId=-1")}},
        {C::按钮_获取二维码_小猪,
         {get_request(piggy, "/api/index4/login?cdKey=AC-2&type=1&session=&proxyId=-11&cid=-1"),
          get_request(piggy, "/api/index4/qrcode?session=S-42&type=1&cid=-1&logintype=0&proxyId=-11")}},
        {C::按钮_查询权限码_小猪, {get_request(piggy, "/api/index4/check?cdKey=AC-2")}},
        {C::按钮_获取二维码_熊猫,
         {"POST /api/index4/login HTTP/1.1\r\nHost: " + panda + "\r\n" + default_lines_after_host + "Referer: http://" +
          panda + "/api/index4/login\r\nAccept-Language: zh-cn\r\n" + form_lines +
          "Content-Length: 32\r\n\r\nproxyId=1&cid=&cdKey=AC-3&type=1"}},
        {C::按钮_获取权限码_熊猫, {distributor_post("xz=3")}},
        {C::按钮_获取权限码_星星, {distributor_post("xz=1")}},
        {C::按钮_获取权限码_小猪, {distributor_post("xz=3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(index_of(c.button));
        const std::vector<std::string> before = all_requests();
        click(c.button);
        // The lists are compared in order, so a QR code request sent ahead of its login would fail
        // here.
        EXPECT_EQ(requests_since(before), c.requests);
    }
    EXPECT_EQ(requests_without_busy_cursor.load(), 0);
    // One wait for each request: two each for the Star and Piggy QR codes, and one for each of the
    // other five buttons.
    EXPECT_EQ(window.busy_waits, 9);
}

// The servers are running although nothing should reach them, so that a request sent by mistake is
// recorded and not merely refused.
TEST_F(HandlersOnTheWire, ChecksStopBeforeAnyRequest)
{
    start_servers();
    struct Case {
        const char* name;
        Control button;
        Control code_box;
        const char* code;
        const char* mode;
        const char* region;  // panda_region and piggy_region
        const char* message;
        std::optional<std::string> title;
    };
    // Several rows lack more than one thing, which pins the order of the checks. piggy_no_code has
    // no code, mode or region and must be told about the code; piggy_no_mode also lacks a region
    // and must be told about the mode. Only Star's messages carry a title.
    const Case cases[] = {
        {"star_no_code", C::按钮_获取二维码_星星, C::编辑框_输入权限码_星星, "", "1", "1",
         "请输入权限码，点击右侧【获取权限码】", "提示"},
        {"star_no_mode", C::按钮_获取二维码_星星, C::编辑框_输入权限码_星星, "AC", "", "1",
         "请选择您需要的【清粉模式】后进行获取登录二维码", "提示"},
        {"piggy_no_code", C::按钮_获取二维码_小猪, C::编辑框_输入权限码_小猪, "", "", "", "请输入权限码", std::nullopt},
        {"piggy_no_mode", C::按钮_获取二维码_小猪, C::编辑框_输入权限码_小猪, "AC", "", "", "请选择清粉模式",
         std::nullopt},
        {"piggy_no_region", C::按钮_获取二维码_小猪, C::编辑框_输入权限码_小猪, "AC", "2", "",
         "请选择您需要登录的地区！", std::nullopt},
        {"panda_no_code", C::按钮_获取二维码_熊猫, C::编辑框_输入权限码_熊猫, "", "0", "-1", "请输入权限码",
         std::nullopt},
        {"panda_no_mode", C::按钮_获取二维码_熊猫, C::编辑框_输入权限码_熊猫, "AC", "", "-1", "请选择清粉模式",
         std::nullopt},
        {"panda_no_region", C::按钮_获取二维码_熊猫, C::编辑框_输入权限码_熊猫, "AC", "0", "",
         "请选择您需要登录的地区！", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.messages.clear();
        window.appends.clear();
        window.texts[c.code_box] = c.code;
        // Set directly and not through the radio buttons and lists, whose handlers would add echo
        // lines to the appends checked below.
        current_mode = c.mode;
        panda_region = piggy_region = c.region;
        click(c.button);
        // An ASSERT, because the next lines read the first message and there must be one.
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].text, c.message);
        EXPECT_EQ(window.messages[0].title, c.title);
        EXPECT_TRUE(window.appends.empty());
    }
    EXPECT_TRUE(all_requests().empty());
    EXPECT_EQ(window.busy_waits, 0);
}

TEST_F(HandlersOnTheWire, NoAnswerAtAll)
{
    // No server: every connection is refused.
    current_mode = "0";
    panda_region = piggy_region = "-1";
    for (Control box : {C::编辑框_输入权限码_星星, C::编辑框_输入权限码_小猪, C::编辑框_输入权限码_熊猫})
        window.texts[box] = "AC";

    current_session = "stale";
    click(C::按钮_获取二维码_星星);
    EXPECT_EQ(current_session, "");
    current_session = "stale";
    click(C::按钮_获取二维码_小猪);
    EXPECT_EQ(current_session, "");
    click(C::按钮_获取二维码_熊猫);
    click(C::按钮_查询权限码_小猪);

    ASSERT_EQ(window.messages.size(), 2u);
    for (const auto& message : window.messages) {
        EXPECT_EQ(message.text, "接口失效，请等待恢复！");
        EXPECT_EQ(message.title, std::nullopt);
    }
    // Each box ends in the failure, not in the line that said a code was coming.
    const std::vector<RecordingWindow::Append> expected{
        {C::编辑框_返回数据_星星, "* 正在获取二维码请等待...\r\n"},
        {C::编辑框_返回数据_星星, "* 接口失效，请等待恢复！\r\n"},
        {C::编辑框_返回数据_小猪, "* 正在请求获取二维码中...\r\n"},
        {C::编辑框_返回数据_小猪, "Ps：接口失效，请等待恢复！\r\n"},
        {C::编辑框_返回数据_熊猫, "* 正在请求获取二维码中...\r\n"},
        {C::编辑框_返回数据_熊猫, "* \r\n"},
        {C::编辑框_返回数据_熊猫, "* 接口失效，请等待恢复！\r\n"},
    };
    EXPECT_EQ(window.appends, expected);
    // Each attempt put the start picture back, and nothing else came.
    EXPECT_EQ(window.pictures, std::vector<Bytes>(3, RecordingWindow::start_picture));
    EXPECT_EQ(window.busy_waits, 4);
}

// With the distributor and the image both down, the message still points at a
// code on the right: the page's box says that the picture could not be had,
// after the message, and the start picture stays.
TEST_F(HandlersOnTheWire, NoDistributorAndNoClaimImage)
{
    click(C::按钮_获取权限码_星星);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "获取权限码失败！请使用微信扫右侧二维码进入手动领取权限码！");
    EXPECT_EQ(window.pictures, std::vector<Bytes>{RecordingWindow::start_picture});
    const std::vector<RecordingWindow::Append> expected{
        {C::编辑框_返回数据_星星, "* 右侧二维码加载失败，请稍后重新点击【获取权限码】！\r\n"}};
    EXPECT_EQ(window.appends, expected);
    using Event = RecordingWindow::Event;
    EXPECT_EQ(window.events, (std::vector<Event>{Event::message, Event::picture, Event::append}));
    EXPECT_TRUE(window.disabled.empty());  // the user may try again
}

// A distributor that drips its answer at 2 bytes per second (its body 200 s in all) is
// cut at the request's 15 s time-out; the page then behaves as for no code. The
// bound checked is far from both figures, so a loaded machine cannot fail it.
TEST_F(HandlersOnTheWire, ADrippingDistributorIsCutAtItsTimeOut)
{
    // Sends a valid answer, only too slowly: the client must give up on the total time, although
    // bytes keep arriving and the connection never falls silent for long.
    LoopbackServer dripping(
        [](const std::string&, int) {
            return dripped_reply(json_answer(R"({"kami":")" + std::string(400, 'K') + "\"}"), 2);
        },
        address);
    apply_client_settings([&] {
        Settings settings = client_settings;
        settings.distributor_url = dripping.base_url() + "/index/index/chaxun.html";
        return settings;
    }());
    // A steady clock, so that a change of the system time during the wait can't alter the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    click(C::按钮_获取权限码_星星);
    // Well under the minute that the other requests may take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "获取权限码失败！请使用微信扫右侧二维码进入手动领取权限码！");
    // The code box stays empty: the part of the body that did arrive must not be taken for a code.
    EXPECT_EQ(window.text(C::编辑框_输入权限码_星星), "");
}

// Feeds the status query one body after another and checks the text it appends, which depends on
// `code` first and on the form of data.msg second.
TEST_F(HandlersOnTheWire, StatusAnswersOfEveryKind)
{
    struct Case {
        const char* name;
        std::string body;  // UTF-8 JSON
        std::vector<std::string> appends;
    };
    // In C++20 a u8 literal is made of char8_t, which std::string doesn't accept, so the bytes are
    // copied over one by one.
    const auto utf8 = [](std::u8string_view text) { return std::string(text.begin(), text.end()); };
    // A code of 200 counts both as a number and as text. Its five fields are then taken from
    // data.msg and put on lines of their own, with a full-width colon in place of the plain one.
    // If the text has another form, or data is absent, the five labels still appear with empty
    // values. Code 0 shows the outer msg as it is. Any other code, or none, appends nothing, even
    // when data.msg is well formed.
    const Case cases[] = {
        {"number_200",
         utf8(
             u8R"({"code":200,"msg":"ok","data":{"msg":"激活卡密:K1<br>激活状态:S<br>卡密类型:T<br>激活时间:X<br>到期时间:Y"}})"),
         {"* 激活卡密：K1\r\n* 激活状态：S\r\n* 卡密类型：T\r\n* 激活时间：X\r\n* 到期时间：Y\r\n"}},
        {"text_200",
         utf8(
             u8R"({"code":"200","data":{"msg":"激活卡密:K1<br>激活状态:S<br>卡密类型:T<br>激活时间:X<br>到期时间:Y"}})"),
         {"* 激活卡密：K1\r\n* 激活状态：S\r\n* 卡密类型：T\r\n* 激活时间：X\r\n* 到期时间：Y\r\n"}},
        {"200_other_form",
         utf8(u8R"({"code":200,"data":{"msg":"卡密:K1 状态:S"}})"),
         {"* 激活卡密：\r\n* 激活状态：\r\n* 卡密类型：\r\n* 激活时间：\r\n* 到期时间：\r\n"}},
        {"200_without_data",
         R"({"code":200})",
         {"* 激活卡密：\r\n* 激活状态：\r\n* 卡密类型：\r\n* 激活时间：\r\n* 到期时间：\r\n"}},
        {"0", utf8(u8R"({"code":0,"msg":"卡密不存在"})"), {"卡密不存在\r\n"}},
        {"other_code",
         utf8(
             u8R"({"code":500,"msg":"内部错误","data":{"msg":"激活卡密:K1<br>激活状态:S<br>卡密类型:T<br>激活时间:X<br>到期时间:Y"}})"),
         {}},
        {"no_code", R"({"msg":"x"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroys the previous row's servers first, because the new ones need the same three
        // ports.
        services.clear();
        start_servers([&c](const std::string&) { return json_answer(c.body); });
        window.appends.clear();
        window.texts[C::编辑框_输入权限码_小猪] = "K1";
        click(C::按钮_查询权限码_小猪);
        std::vector<std::string> appended;
        for (const auto& append : window.appends) {
            // The texts are gathered for the comparison below, while the target is checked here:
            // the lines belong in Piggy's result box alone.
            EXPECT_EQ(append.control, C::编辑框_返回数据_小猪);
            appended.push_back(append.text);
        }
        EXPECT_EQ(appended, c.appends);
        // No kind of answer opens a message box, not even an error code; that is kept for getting
        // no answer.
        EXPECT_TRUE(window.messages.empty());
    }
}

}  // namespace
