// The real client on a private X display: its window maps with the full
// caption, shows the start picture in the picture box, the left buttons
// switch pages, and the button of the page on show, alone, looks selected.
// Checked on screenshots, pixel by pixel. And with notices of every size the
// window comes up, shows the notice and still answers. Closing the window ends
// the program cleanly.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "client/window/main_window_layout.h"
#include "client/window/start_picture.h"
#include "tests/client/client_on_display.h"
#include "tests/http/loopback_server.h"

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Share of pixels in a window-relative rectangle that pass `test`.
template <typename Test>
double share(const RgbaImage& shot, ScreenPoint window_origin, int left, int top, int width, int height, Test test)
{
    int hits = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const auto* p = &shot.pixels[((window_origin.y + y) * shot.width + window_origin.x + x) * 4];
            hits += test(p[0], p[1], p[2]);
        }
    return static_cast<double>(hits) / (width * height);
}

bool white(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }
bool dark(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }

// The area of a page between the access-code row and the result box: controls
// on the page ground on the service pages (white button faces and lists under
// the skin), the help text's white edit box filling it on page 3.
constexpr int middle_left = 104 + 20, middle_top = 16 + 45, middle_w = 320, middle_h = 100;

// The five left buttons (x 8, width 88, height 34), by their top edge.
constexpr std::array<int, 5> left_button_tops{17, 65, 109, 155, 203};

ScreenPoint left_button(int page) { return {8 + 44, left_button_tops[page] + 17}; }

// The face colour of each left button: the mean of a strip between its left
// edge and its label, away from the frame.
std::array<std::array<double, 3>, 5> left_button_faces(const RgbaImage& shot, ScreenPoint origin)
{
    std::array<std::array<double, 3>, 5> faces{};
    for (int page = 0; page < 5; ++page) {
        int count = 0;
        for (int y = left_button_tops[page] + 8; y < left_button_tops[page] + 26; ++y)
            for (int x = 8 + 6; x < 8 + 14; ++x) {
                const auto* p = &shot.pixels[((origin.y + y) * shot.width + origin.x + x) * 4];
                for (int c = 0; c < 3; ++c) faces[page][c] += p[c];
                ++count;
            }
        for (double& channel : faces[page]) channel /= count;
    }
    return faces;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The page whose left button alone looks unlike the other four, or -1.
int selected_left_button(const RgbaImage& shot, ScreenPoint origin)
{
    const auto faces = left_button_faces(shot, origin);
    for (int page = 0; page < 5; ++page) {
        bool others_alike = true, stands_out = true;
        for (int other = 0; other < 5; ++other) {
            if (other == page) continue;
            stands_out = stands_out && distance(faces[page], faces[other]) > 60;
            for (int third = 0; third < 5; ++third)
                if (third != page && distance(faces[other], faces[third]) > 12) others_alike = false;
        }
        if (stands_out && others_alike) return page;
    }
    return -1;
}

class ClientOnScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(client.failure(), ""); }

    RgbaImage after_click(ScreenPoint at, const std::string& name)
    {
        client.click(at);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return client.screenshot(name);
    }

    // The client asks the app-init endpoint at start: here it learns that it is current.
    LoopbackServer app_init{ok_answer(R"({"code":1,"data":{"version":"2.02","notice":""}})"), "127.0.20.5"};
    ClientOnDisplay client{{{"MARVOLI_APP_INIT_URL", app_init.base_url() + "/api/app/appinit/"}}};
};

TEST_F(ClientOnScreen, MapsWithCaptionStartPictureAndSwitchesPages)
{
    const ScreenPoint origin = client.origin();
    EXPECT_EQ(trimmed(client.session().run("xdotool getwindowname " + client.window())),
              reinterpret_cast<const char*>(u8"Marvoli - Pellik - 仅供学习交流 v2.02"));
    EXPECT_EQ(client.size().x, main_window_width);
    EXPECT_EQ(client.size().y, main_window_height);

    // The picture box (21, 21 in the group box at 492, 14; 220 x 230) shows the
    // 200 x 200 start picture centred: every opaque pixel of it is on screen,
    // once the window has painted after it mapped.
    const auto bytes = start_picture_png();
    const RgbaImage picture = decode_png_rgba(Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(picture.width, 200);
    const ScreenPoint picture_origin{origin.x + 492 + 21 + 10, origin.y + 14 + 21 + 15};
    RgbaImage first;
    int opaque = 0, matching = 0;
    for (int attempt = 0; attempt < 20 && (opaque == 0 || matching <= opaque * 99 / 100); ++attempt) {
        first = client.screenshot("client_start");
        ASSERT_FALSE(first.empty());
        ASSERT_GE(first.width, origin.x + main_window_width);
        opaque = matching = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const auto* want = &picture.pixels[(y * 200 + x) * 4];
                if (want[3] != 255) continue;
                ++opaque;
                const auto* got = &first.pixels[((picture_origin.y + y) * first.width + picture_origin.x + x) * 4];
                matching += std::abs(got[0] - want[0]) <= 8 && std::abs(got[1] - want[1]) <= 8 &&
                            std::abs(got[2] - want[2]) <= 8;
            }
    }
    ASSERT_GT(opaque, 10000);
    EXPECT_GT(matching, opaque * 99 / 100) << matching << " of " << opaque << " opaque pixels match";

    // Page 0 at start: no white edit box in the middle band, and its button marked.
    EXPECT_LT(share(first, origin, middle_left, middle_top, middle_w, middle_h, white), 0.6);
    EXPECT_EQ(selected_left_button(first, origin), 0);

    const RgbaImage help = after_click(left_button(3), "client_help_page");  // 按钮_使用帮助
    ASSERT_FALSE(help.empty());
    EXPECT_GT(share(help, origin, middle_left, middle_top, middle_w, middle_h, white), 0.7);
    EXPECT_GT(share(help, origin, middle_left, middle_top, middle_w, middle_h, dark), 0.005);  // the help text
    EXPECT_EQ(selected_left_button(help, origin), 3);

    const RgbaImage log = after_click(left_button(4), "client_update_page");  // 按钮_更新记录: the empty update log
    ASSERT_FALSE(log.empty());
    EXPECT_GT(share(log, origin, middle_left, middle_top, middle_w, middle_h, white), 0.99);
    EXPECT_EQ(selected_left_button(log, origin), 4);

    const RgbaImage panda = after_click(left_button(0), "client_panda_page");  // 按钮_熊猫清粉: back to page 0
    ASSERT_FALSE(panda.empty());
    EXPECT_LT(share(panda, origin, middle_left, middle_top, middle_w, middle_h, white), 0.6);
    EXPECT_EQ(selected_left_button(panda, origin), 0);

    // A second click on the open page's button keeps it marked.
    EXPECT_EQ(selected_left_button(after_click(left_button(0), "client_panda_again"), origin), 0);
    for (int page : {1, 2}) {
        const RgbaImage shot = after_click(left_button(page), "client_page_" + std::to_string(page));
        EXPECT_EQ(selected_left_button(shot, origin), page);
    }
}

// By the keys alone: the focus is in the first page's access-code box at start,
// Tab passes the fetch button, the region list and the three modes (one stop)
// to 按钮_获取二维码_熊猫, whose Space asks for a mode in a message box; once
// the box is closed, the focus is back on the button.
TEST_F(ClientOnScreen, TheKeysAloneReachTheQrButtonAndKeepTheFocus)
{
    client.type("AC");
    client.key("Tab Tab Tab Tab space");
    const std::string box = client.find_message_box();
    ASSERT_FALSE(box.empty()) << "Space on the QR button opened no message box";
    client.close_message_box(box);
    client.key("space");
    const std::string again = client.find_message_box();
    EXPECT_FALSE(again.empty()) << "the focus did not come back to the QR button";
    if (!again.empty()) client.close_message_box(again);
}

// A second start of the same program in the same folder opens no window: it
// brings the first one's forward (here from under another program's window)
// and ends with status 0, the first one running on.
TEST_F(ClientOnScreen, ASecondStartBringsTheFirstWindowForwardAndEnds)
{
    const std::string cover = client.cover_window();
    ASSERT_FALSE(cover.empty()) << "the covering window never mapped";
    ASSERT_FALSE(client.stacked_above(cover));
    const std::optional<int> second = client.start_again(std::chrono::seconds(30));
    ASSERT_TRUE(second.has_value()) << "the second start still runs";
    EXPECT_EQ(*second, 0);
    EXPECT_EQ(client.visible_windows(), 1);
    EXPECT_FALSE(client.wait_for_exit(std::chrono::milliseconds(0)).has_value()) << "the first client ended";
    // The request reaches the first client's event loop in its own time.
    bool raised = false;
    for (int attempt = 0; attempt < 100 && !raised; ++attempt) {
        raised = client.stacked_above(cover);
        if (!raised) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(raised) << "the first window stayed under the other program's";
}

// While a slow app-init answer keeps the main window back, a start notice
// shows that the program started; it goes once the main window is up.
TEST_F(ClientOnScreen, ASlowAppInitShowsAStartNoticeUntilTheWindowIsUp)
{
    // The same display, one client at a time (under wine every display would
    // share the prefix's one server and session).
    client.close_window();
    ASSERT_TRUE(client.wait_for_exit(std::chrono::seconds(30)).has_value());
    std::promise<void> answer_now;
    std::shared_future<void> answer_allowed = answer_now.get_future().share();
    LoopbackServer slow_app_init(
        [answer_allowed](const std::string&, int) {
            answer_allowed.wait();
            return ScriptedReply{ok_answer(R"({"code":1,"data":{"version":"2.02","notice":""}})")};
        },
        "127.0.20.7");
    // The server's thread is let go whatever the test found.
    bool answered = false;
    const auto answer = [&] {
        if (!std::exchange(answered, true)) answer_now.set_value();
    };
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } answer_at_end{answer};

    ClientOnDisplay& slow = client;
    slow.start_anew({{"MARVOLI_APP_INIT_URL", slow_app_init.base_url() + "/api/app/appinit/"}});
    ASSERT_EQ(slow.failure(), "");

    EXPECT_FALSE(slow.find_start_notice(60).empty()) << "nothing showed while the app-init answer was awaited";
    answer();
    ASSERT_TRUE(slow.find_window()) << slow.failure();
    bool notice_gone = false;
    for (int attempt = 0; attempt < 30 && !notice_gone; ++attempt) notice_gone = slow.find_start_notice(1).empty();
    EXPECT_TRUE(notice_gone) << "the start notice stayed after the main window came";
}

// Closing the window, on any page, by its close box or (under wine, which
// handles the keys itself) Alt+F4, ends the program with status 0, without a
// word on its error output (a sanitizer's report, wine's crash report) and
// without a process left behind. The fixture's client is the first case.
TEST_F(ClientOnScreen, ClosingTheWindowEndsTheProgramCleanly)
{
    struct Case {
        int page;
        bool alt_f4;
    };
    constexpr std::array<Case, 3> cases{{{0, false}, {1, true}, {4, false}}};
    for (const Case& closing : cases) {
        SCOPED_TRACE("page " + std::to_string(closing.page) + (closing.alt_f4 ? ", Alt+F4" : ", close box"));
        std::optional<ClientOnDisplay> fresh;
        if (&closing != &cases.front()) {
            fresh.emplace(std::map<std::string, std::string>{
                {"MARVOLI_APP_INIT_URL", app_init.base_url() + "/api/app/appinit/"}});
            ASSERT_EQ(fresh->failure(), "");
        }
        ClientOnDisplay& program = fresh ? *fresh : client;
        if (closing.page != 0) program.click(left_button(closing.page));
        if (closing.alt_f4 && program.under_wine())
            program.key("alt+F4");
        else
            program.close_window();
        const std::optional<int> status = program.wait_for_exit(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "the program still runs after its window was closed";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(program.foreign_error_output(), "");
        EXPECT_FALSE(program.program_left_running());
    }
}

struct NoticeCase {
    const char* name;
    std::string notice;  // UTF-8, no character that JSON would have to escape but CR LF
};

std::string json_text(const std::string& text)
{
    std::string escaped;
    for (char c : text) escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

std::string repeated(const std::string& piece, std::size_t bytes)
{
    std::string text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
}

class NoticeOnScreen : public ::testing::TestWithParam<NoticeCase> {
protected:
    void SetUp() override
    {
        app_init = std::make_unique<LoopbackServer>(
            json_answer(R"({"code":1,"data":{"version":"2.02","notice":")" + json_text(GetParam().notice) + "\"}}"),
            "127.0.20.6");
        client = std::make_unique<ClientOnDisplay>(
            std::map<std::string, std::string>{{"MARVOLI_APP_INIT_URL", app_init->base_url() + "/api/app/appinit/"}});
    }

    std::unique_ptr<LoopbackServer> app_init;
    std::unique_ptr<ClientOnDisplay> client;
};

// The window maps (a word-wrapping edit box handed a long line would take
// minutes), the update-log page shows the notice, and the window still answers.
TEST_P(NoticeOnScreen, WindowComesUpShowsTheNoticeAndAnswers)
{
    ASSERT_EQ(client->failure(), "");
    const ScreenPoint origin = client->origin();
    client->click(left_button(4));  // 按钮_更新记录
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const RgbaImage log = client->screenshot(std::string("client_notice_") + GetParam().name);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(selected_left_button(log, origin), 4) << "the window did not follow the click";
    // The empty page is all white (see above): text makes part of it not.
    EXPECT_LT(share(log, origin, middle_left, middle_top, middle_w, middle_h, white), 0.95) << "no notice on the page";
    EXPECT_EQ(trimmed(client->session().run("xdotool getwindowname " + client->window())),
              reinterpret_cast<const char*>(u8"Marvoli - Pellik - 仅供学习交流 v2.02"));
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeOnScreen,
    ::testing::Values(NoticeCase{"long_unbroken_run", std::string(128 * 1024, 'a')},
                      NoticeCase{"long_with_breaks", repeated(std::string(120, 'b') + "\r\n", 1024 * 1024)},
                      NoticeCase{"one_mebibyte", repeated(reinterpret_cast<const char*>(u8"更新说明 "), 1024 * 1024)},
                      // The largest that fits in an answer of at most 8 MiB.
                      NoticeCase{"eight_mebibytes", std::string(8 * 1024 * 1024 - 4096, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
