// The service pages' handlers against a recording window and a real
// marvoli-sim on this test's own loopback address: access codes, QR codes,
// refusals, answers that are not JSON, and the code status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "client/client_state.h"
#include "client/window/window_events.h"
#include "platform/base/base64.h"
#include "tests/client/client_sim.h"
#include "tests/client/recording_window.h"
#include "tests/test_environment.h"

namespace {

using C = Control;
using Event = RecordingWindow::Event;

const std::string star_success =
    "* 二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n";
const std::string piggy_success =
    "Ps：二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n";
const std::string no_such_code = "权限码不存在，请检查后重新输入";  // the simulator's refusal of an unknown code

const std::string countdown_start = "有效期剩余 180 秒";

// What the handlers did, the pictures left out.
std::vector<Event> without_pictures(const std::vector<Event>& events)
{
    std::vector<Event> kept;
    for (const Event event : events)
        if (event != Event::picture) kept.push_back(event);
    return kept;
}

int pump_calls = 0;
void count_pump_call() { ++pump_calls; }

std::string qr_text(const Bytes& png) { return read_qr(std::string(png.begin(), png.end())); }

// The three pages that ask for a QR code, with what differs between them.
struct ServicePage {
    const char* name;
    Control code_box, fetch_button, mode_radio, qr_button, result_box;
    std::optional<Control> region_list;  // Star has none
};

// clang-format off
const ServicePage star{"star", C::编辑框_输入权限码_星星, C::按钮_获取权限码_星星, C::单选框_检测并删除模式_星星,
                       C::按钮_获取二维码_星星, C::编辑框_返回数据_星星, std::nullopt};
const ServicePage piggy{"piggy", C::编辑框_输入权限码_小猪, C::按钮_获取权限码_小猪, C::单选框_检测屏蔽模式_小猪,
                        C::按钮_获取二维码_小猪, C::编辑框_返回数据_小猪, C::组合框_地区_小猪};
const ServicePage panda{"panda", C::编辑框_输入权限码_熊猫, C::按钮_获取权限码_熊猫, C::单选框_检测不删除模式_熊猫,
                        C::按钮_获取二维码_熊猫, C::编辑框_返回数据_熊猫, C::组合框_地区_熊猫};
// clang-format on

class HandlersWithSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clear_proxy_environment(); }
    void SetUp() override
    {
        release_client_state();
        restart_sim();
    }
    void TearDown() override
    {
        // The busy cursor is gone on every way out, and no message box waited under it.
        EXPECT_EQ(window->busy_depth.load(), 0);
        for (const auto& message : window->messages) EXPECT_FALSE(message.while_busy) << message.text;
        set_message_pump_hook(nullptr);
        release_client_state();
    }

    void restart_sim(const std::vector<std::string>& extra = {})
    {
        sim.reset();
        sim.emplace(extra);
        ASSERT_TRUE(sim->running()) << sim->stderr_text();
        apply_client_settings(sim->settings());
    }

    void click(Control control) { on_control_event(*window, control); }
    void choose(Control list, int index)
    {
        window->choose(list, index);
        click(list);
    }
    // Mode, and region 河北 (code "1") where the page has a list; the echo lines are forgotten.
    void choose_mode_and_region(const ServicePage& page)
    {
        click(page.mode_radio);
        if (page.region_list) choose(*page.region_list, 2);
        window->appends.clear();
        window->events.clear();
    }
    std::vector<std::string> lines_of(Control box) const
    {
        std::vector<std::string> lines;
        for (const auto& append : window->appends)
            if (append.control == box) lines.push_back(append.text);
        return lines;
    }

    std::optional<ClientSim> sim;
    std::optional<RecordingWindow> window{std::in_place};
};

TEST_F(HandlersWithSim, StarFetchesACodeAndShowsTheQrCodeOfItsSession)
{
    set_message_pump_hook(count_pump_call);
    click(C::按钮_获取权限码_星星);
    const std::string code = window->text(C::编辑框_输入权限码_星星);
    ASSERT_EQ(code.rfind("XX", 0), 0u) << code;
    click(C::单选框_检测并删除模式_星星);
    click(C::按钮_获取二维码_星星);

    EXPECT_EQ(lines_of(C::编辑框_返回数据_星星),
              (std::vector<std::string>{"* 获取权限码成功：" + code + "\r\n", "* 选择模式：检测并删除模式\r\n",
                                        "* 正在获取二维码请等待...\r\n", star_success}));
    EXPECT_TRUE(window->messages.empty());
    EXPECT_EQ(window->disabled, std::set<Control>{C::按钮_获取权限码_星星});
    ASSERT_FALSE(current_session.empty());
    // The attempt starts from the start picture; the code then shows with its countdown.
    ASSERT_EQ(window->pictures.size(), 2u);
    EXPECT_EQ(window->pictures[0], RecordingWindow::start_picture);
    EXPECT_EQ(qr_text(window->pictures[1]), "marvoli-sim:star:login?session=" + current_session + "&type=1&proxyId=-1");
    EXPECT_EQ(window->picture_caption, countdown_start);
    EXPECT_GT(pump_calls, 100);        // the decode let the window handle its events after each group
    EXPECT_EQ(window->busy_waits, 3);  // distributor, login, QR code
}

TEST_F(HandlersWithSim, PiggyShowsTheQrCodeOfItsSessionWithTheRegion)
{
    click(C::按钮_获取权限码_小猪);
    const std::string code = window->text(C::编辑框_输入权限码_小猪);
    ASSERT_EQ(code.rfind("ZZ", 0), 0u) << code;
    choose_mode_and_region(piggy);
    click(C::按钮_获取二维码_小猪);

    EXPECT_EQ(lines_of(C::编辑框_返回数据_小猪),
              (std::vector<std::string>{"* 正在请求获取二维码中...\r\n", piggy_success}));
    EXPECT_TRUE(window->messages.empty());
    ASSERT_EQ(window->pictures.size(), 2u);
    EXPECT_EQ(window->pictures[0], RecordingWindow::start_picture);
    EXPECT_EQ(qr_text(window->pictures[1]), "marvoli-sim:piggy:login?session=" + current_session + "&type=2&proxyId=1");
    EXPECT_EQ(window->picture_caption, countdown_start);
}

TEST_F(HandlersWithSim, PandaShowsTheQrCodeThenAppendsTheMessage)
{
    current_session = "kept";
    click(C::按钮_获取权限码_熊猫);
    choose_mode_and_region(panda);
    click(C::按钮_获取二维码_熊猫);

    EXPECT_EQ(lines_of(C::编辑框_返回数据_熊猫),
              (std::vector<std::string>{"* 正在请求获取二维码中...\r\n",
                                        "* 获取二维码成功，请在180秒内使用微信扫码登录\r\n"}));
    // The message is appended only once the picture is known to be a code.
    EXPECT_EQ(window->events, (std::vector<Event>{Event::append, Event::picture, Event::picture, Event::append}));
    ASSERT_EQ(window->pictures.size(), 2u);
    EXPECT_EQ(window->pictures[0], RecordingWindow::start_picture);
    const std::string text = qr_text(window->pictures[1]);
    EXPECT_EQ(text.rfind("marvoli-sim:panda:login?session=", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("&type=0&proxyId=1")) << text;
    EXPECT_EQ(current_session, "kept");  // Panda keeps no session
}

// Each access code the simulator shapes, on each of the three pages.
struct AnswerCase {
    const char* name;
    const char* code;
    bool success;  // the QR step runs (Star, Piggy) or the picture is set (Panda)
    bool picture;  // the picture that results decodes to a QR code
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

const AnswerCase answer_cases[] = {
    {"refusal", "NOSUCHCODE", false, false},        {"not_json", "FAULT-notjson", false, false},
    {"empty_body", "FAULT-empty", false, false},    {"cut_off", "FAULT-drop", false, false},
    {"code_as_text", "FAULT-textcode", true, true}, {"qr_without_prefix", "FAULTQR-noprefix", true, false},
};

class AnswerTable : public HandlersWithSim, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTable, StarAndPiggy)
{
    const AnswerCase& c = GetParam();
    for (const ServicePage* page : {&star, &piggy}) {
        SCOPED_TRACE(page->name);
        window.emplace();
        choose_mode_and_region(*page);
        window->texts[page->code_box] = c.code;
        current_session = "stale";
        click(page->qr_button);

        const std::string waiting = page == &star ? "* 正在获取二维码请等待...\r\n" : "* 正在请求获取二维码中...\r\n";
        const std::string success = page == &star ? star_success : piggy_success;
        const std::string prefix = page == &star ? "* " : "Ps：";
        std::vector<std::string> lines{waiting};
        std::vector<Event> events{Event::append};
        // Every attempt that passed the checks starts from the start picture.
        ASSERT_FALSE(window->pictures.empty());
        EXPECT_EQ(window->pictures.front(), RecordingWindow::start_picture);
        if (c.success) {
            // Success is told only with a code on show; else the start picture and a failure line.
            lines.push_back(c.picture ? success : prefix + "二维码获取失败，请重新获取！\r\n");
            events = {Event::append, Event::append};
            EXPECT_FALSE(current_session.empty());
            EXPECT_EQ(!qr_text(window->pictures.back()).empty(), c.picture);
            if (!c.picture) EXPECT_EQ(window->pictures.back(), RecordingWindow::start_picture);
            EXPECT_EQ(window->picture_caption, c.picture ? countdown_start : "");
        } else if (std::string(c.code) == "NOSUCHCODE") {
            // The service's message in a box titled 提示, then as a line.
            lines.push_back(prefix + no_such_code + "\r\n");
            events = {Event::append, Event::message, Event::append};
            EXPECT_EQ(window->pictures, std::vector<Bytes>{RecordingWindow::start_picture});
            ASSERT_EQ(window->messages.size(), 1u);
            EXPECT_EQ(window->messages[0].text, no_such_code + "\r\n");
            EXPECT_EQ(window->messages[0].title, std::optional<std::string>("提示"));
        } else {
            // No usable answer: the box, then the same as the box's last line.
            lines.push_back(prefix + "接口失效，请等待恢复！\r\n");
            events = {Event::append, Event::message, Event::append};
            ASSERT_EQ(window->messages.size(), 1u);
            EXPECT_EQ(window->messages[0].text, "接口失效，请等待恢复！");
            EXPECT_EQ(window->messages[0].title, std::nullopt);
        }
        EXPECT_EQ(lines_of(page->result_box), lines);
        EXPECT_EQ(without_pictures(window->events), events);
        if (!c.success) EXPECT_EQ(current_session, "");  // written whatever the code says
    }
}

TEST_P(AnswerTable, Panda)
{
    const AnswerCase& c = GetParam();
    choose_mode_and_region(panda);
    // Panda has one request: its QR faults go with the login.
    std::string code = c.code;
    if (code.rfind("FAULTQR-", 0) == 0) code = "FAULT-" + code.substr(8);
    window->texts[C::编辑框_输入权限码_熊猫] = code;
    click(C::按钮_获取二维码_熊猫);

    std::string message;  // the line after "* "
    if (c.success) message = c.picture ? "获取二维码成功，请在180秒内使用微信扫码登录" : "二维码获取失败，请重新获取！";
    if (code == "NOSUCHCODE") message = no_such_code;
    std::vector<std::string> lines{"* 正在请求获取二维码中...\r\n", "* " + message + "\r\n"};
    // No usable answer: a last line that says so under the empty message line.
    if (!c.success && code != "NOSUCHCODE") lines.push_back("* 接口失效，请等待恢复！\r\n");
    EXPECT_EQ(lines_of(C::编辑框_返回数据_熊猫), lines);
    EXPECT_TRUE(window->messages.empty());
    ASSERT_FALSE(window->pictures.empty());
    EXPECT_EQ(window->pictures.front(), RecordingWindow::start_picture);
    if (c.success && c.picture) {
        EXPECT_FALSE(qr_text(window->pictures.back()).empty());
        EXPECT_EQ(window->picture_caption, countdown_start);
    } else {
        EXPECT_EQ(window->pictures.back(), RecordingWindow::start_picture);
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatorAnswers, AnswerTable, ::testing::ValuesIn(answer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlersWithSim, CodeStatusShowsTheFiveFieldsOrTheMessage)
{
    const std::string code = sim->fetch_code("3");
    ASSERT_FALSE(code.empty());
    struct Case {
        std::string typed;
        std::vector<std::string> appends;
    };
    const Case cases[] = {
        {code,
         {"* 激活卡密：" + code +
          "\r\n* 激活状态：未激活\r\n* 卡密类型：体验卡（10次）\r\n* 激活时间：无\r\n* 到期时间：无\r\n"}},
        {"NOSUCHCODE", {no_such_code + "\r\n"}},  // code 0: the message without a prefix
        {"", {"请输入需要查询的权限码\r\n"}},     // asked all the same, with "cdKey=" at the end
        {"FAULT-notjson", {}},
        {"FAULT-empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.emplace();
        window->texts[C::编辑框_输入权限码_小猪] = c.typed;
        click(C::按钮_查询权限码_小猪);
        EXPECT_EQ(lines_of(C::编辑框_返回数据_小猪), c.appends);
        EXPECT_TRUE(window->messages.empty());
        EXPECT_EQ(window->busy_waits, 1);
    }
    bool asked_with_empty_code = false;
    for (const auto& entry : sim->requests())
        asked_with_empty_code = asked_with_empty_code || entry.value("target", "") == "/api/index4/check?cdKey=";
    EXPECT_TRUE(asked_with_empty_code);
}

TEST_F(HandlersWithSim, CodeStatusAfterALoginCarriesItsTimes)
{
    click(C::按钮_获取权限码_小猪);
    choose_mode_and_region(piggy);
    click(C::按钮_获取二维码_小猪);
    window->appends.clear();
    click(C::按钮_查询权限码_小猪);
    ASSERT_EQ(window->appends.size(), 1u);
    const std::string& lines = window->appends[0].text;
    EXPECT_NE(lines.find("* 激活状态：已激活\r\n"), std::string::npos) << lines;
    // "* 激活时间：YYYY-MM-DD hh:mm:ss\r\n"
    const std::size_t at = lines.find("* 激活时间：");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(lines.substr(at).find("\r\n"), std::string("* 激活时间：").size() + 19);
}

TEST_F(HandlersWithSim, FetchedCodesReplaceWhatTheBoxHoldsAndDisableOnlyTheirButton)
{
    for (const ServicePage* page : {&panda, &star, &piggy}) {
        SCOPED_TRACE(page->name);
        window.emplace();
        window->texts[page->code_box] = "T";
        click(page->fetch_button);

        const std::string code = window->text(page->code_box);
        EXPECT_EQ(code.rfind(page == &star ? "XX" : "ZZ", 0), 0u) << code;
        EXPECT_EQ(lines_of(page->result_box), std::vector<std::string>{"* 获取权限码成功：" + code + "\r\n"});
        EXPECT_EQ(window->disabled, std::set<Control>{page->fetch_button});
        EXPECT_TRUE(window->messages.empty());
        EXPECT_TRUE(window->pictures.empty());
    }
}

TEST_F(HandlersWithSim, TrailingLineBreaksAndBlanksOfAFetchedCodeAreRemoved)
{
    for (const char* fault : {"distributor=crlfkami", "distributor=blankkami"}) {
        SCOPED_TRACE(fault);
        restart_sim({"--fault", fault});
        window.emplace();
        window->texts[C::编辑框_输入权限码_星星] = "typed";
        click(C::按钮_获取权限码_星星);
        const std::string code = window->text(C::编辑框_输入权限码_星星);
        EXPECT_EQ(code.find_first_of("\r\n \t"), std::string::npos) << code;
        EXPECT_EQ(code.rfind("XX", 0), 0u) << code;
        EXPECT_EQ(lines_of(C::编辑框_返回数据_星星), std::vector<std::string>{"* 获取权限码成功：" + code + "\r\n"});
        EXPECT_EQ(window->disabled, std::set<Control>{C::按钮_获取权限码_星星});

        // The code as put logs in.
        current_mode = "0";
        click(C::按钮_获取二维码_星星);
        EXPECT_EQ(lines_of(C::编辑框_返回数据_星星).back(), star_success);
    }
}

const std::string claim_image_failure_line = "* 右侧二维码加载失败，请稍后重新点击【获取权限码】！\r\n";

TEST_F(HandlersWithSim, NoCodeShowsTheMessageThenTheManualClaimImage)
{
    // The image comes over HTTPS signed by the simulator's own CA, trusted
    // through ca_file (on Windows by the programs' own check of the chain).
    const std::vector<std::string> failures[] = {
        {"--distributor-pool", "0"},  // an answer without kami
        {"--fault", "distributor=notjson"},
        {"--fault", "distributor=empty"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure[1]);
        restart_sim(failure);
        window.emplace();
        click(C::按钮_获取权限码_小猪);

        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].text, "获取权限码失败！请使用微信扫右侧二维码进入手动领取权限码！");
        EXPECT_EQ(window->messages[0].title, std::optional<std::string>("提示"));
        EXPECT_EQ(window->events, (std::vector<Event>{Event::message, Event::picture}));
        EXPECT_EQ(qr_text(window->pictures[0]), "marvoli-sim:claim?host=" + sim->address());
        EXPECT_EQ(window->picture_caption, "扫码领取权限码");
        EXPECT_TRUE(window->appends.empty());
        EXPECT_TRUE(window->disabled.empty());  // the user may try again
        EXPECT_EQ(window->text(C::编辑框_输入权限码_小猪), "");
    }
}

TEST_F(HandlersWithSim, TheManualClaimImageNeedsATrustedCertificate)
{
    restart_sim({"--distributor-pool", "0"});
    Settings untrusted = sim->settings();
    untrusted.ca_file.clear();  // the system's CAs alone do not know the simulator's
    apply_client_settings(untrusted);
    click(C::按钮_获取权限码_熊猫);

    ASSERT_EQ(window->messages.size(), 1u);
    // No image: the page keeps the start picture, without caption, and its box
    // says that the picture the message points at could not be had.
    EXPECT_EQ(window->pictures, std::vector<Bytes>{RecordingWindow::start_picture});
    EXPECT_EQ(window->picture_caption, "");
    EXPECT_EQ(window->appends,
              (std::vector<RecordingWindow::Append>{{C::编辑框_返回数据_熊猫, claim_image_failure_line}}));
}

}  // namespace
