// End to end: the real client against the real simulator on a private X
// display. A code is fetched with the Star page's button, a mode chosen and
// 按钮_获取二维码_星星 clicked; the picture box on screen is read back by
// zbar and holds what the simulator put into the QR code of that session. The
// code counts its lifetime down, stays with its page, and is covered once it
// has expired (on a clock sped up through MARVOLI_CLOCK_SPEED); clicks during
// a request are dropped; message boxes open over the window.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "client/window/main_window_layout.h"
#include "tests/client/client_on_display.h"
#include "tests/client/client_sim.h"

namespace {

// The centre of a control in the window, from the client's own layout.
ScreenPoint centre_of(Control control)
{
    const WindowRect rect = window_rect(control);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The session named by the latest request to `endpoint` the simulator served.
std::string last_session(const ClientSim& sim, const std::string& endpoint = "star-qrcode")
{
    std::string session;
    for (const auto& entry : sim.requests())
        if (entry.value("endpoint", "") == endpoint) session = entry["fields"].value("session", "");
    return session;
}

int count_requests(const ClientSim& sim, const std::string& endpoint)
{
    int count = 0;
    for (const auto& entry : sim.requests()) count += entry.value("endpoint", "") == endpoint;
    return count;
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The picture box on screen, saved as <name>.png, and what zbar reads in it
// (empty when no code can be read).
struct PictureRead {
    std::string path;
    std::string text;
};
PictureRead read_picture(ClientOnDisplay& client, const std::string& name)
{
    const WindowRect picture = window_rect(Control::图片框1);
    PictureRead read{client.capture(name, picture.x, picture.y, picture.width, picture.height), {}};
    read.text = client.session().run("zbarimg --raw -q " + read.path);
    while (!read.text.empty() && (read.text.back() == '\n' || read.text.back() == '\r')) read.text.pop_back();
    return read;
}

Bytes file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Same pixels in two captures.
bool same_picture(const std::string& a, const std::string& b)
{
    const RgbaImage first = decode_png_rgba(file_bytes(a)), second = decode_png_rgba(file_bytes(b));
    return !first.empty() && first.width == second.width && first.height == second.height &&
           first.pixels == second.pixels;
}

// Fetches a Star code, chooses a mode and asks for the QR code.
void ask_star_qr_code(ClientOnDisplay& client)
{
    client.click(centre_of(Control::按钮_星星清粉));
    client.click(centre_of(Control::按钮_获取权限码_星星));
    client.click(centre_of(Control::单选框_检测不删除模式_星星));
    client.click(centre_of(Control::按钮_获取二维码_星星));
}

// Reads the picture box until `wanted` holds for the read (up to 10 s: a
// busy machine may take a while to repaint); the last read either way.
template <typename Wanted>
PictureRead wait_for_picture(ClientOnDisplay& client, const std::string& name, Wanted wanted)
{
    PictureRead read;
    for (int attempt = 0; attempt < 40; ++attempt) {
        pause(250);
        read = read_picture(client, name);
        if (wanted(read)) break;
    }
    return read;
}

// Waits until zbar reads a code in the picture box.
PictureRead wait_for_code(ClientOnDisplay& client, const std::string& name)
{
    return wait_for_picture(client, name, [](const PictureRead& read) { return !read.text.empty(); });
}

// Waits until the picture box shows `shown` again.
PictureRead wait_for_same_picture(ClientOnDisplay& client, const std::string& name, const PictureRead& shown)
{
    return wait_for_picture(client, name, [&](const PictureRead& read) { return same_picture(read.path, shown.path); });
}

// The start picture once the window's first paint has settled: two reads in a row alike.
PictureRead settled_start_picture(ClientOnDisplay& client, const std::string& name)
{
    PictureRead last = read_picture(client, name + "_first");
    return wait_for_picture(client, name, [&](const PictureRead& read) {
        const bool settled = same_picture(read.path, last.path);
        last = read_picture(client, name + "_first");
        return settled;
    });
}

// The bottom strip of the picture box, where the caption is drawn.
std::string capture_caption(ClientOnDisplay& client, const std::string& name)
{
    const WindowRect picture = window_rect(Control::图片框1);
    return client.capture(name, picture.x, picture.y + picture.height - 26, picture.width, 26);
}

TEST(QrCodeOnScreen, StarCodeFetchedThenTheQrCodeOfItsSessionIsScannable)
{
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(sim.client_environment());
    ASSERT_EQ(client.failure(), "");
    const PictureRead start = settled_start_picture(client, "client_start_picture_box");

    ask_star_qr_code(client);
    const PictureRead code = wait_for_code(client, "client_star_qr_code");
    const std::string session = last_session(sim);
    ASSERT_FALSE(session.empty()) << "the simulator saw no Star QR request";
    EXPECT_EQ(code.text, "marvoli-sim:star:login?session=" + session + "&type=0&proxyId=-1");
    client.screenshot("client_star_qr_window");

    // The caption counts down: it changes from one second to the next.
    const std::string caption_before = capture_caption(client, "client_qr_caption_first");
    pause(2500);
    const std::string caption_after = capture_caption(client, "client_qr_caption_later");
    EXPECT_FALSE(same_picture(caption_before, caption_after));
    client.screenshot("client_qr_countdown");

    // Another page shows the start picture, never this code; back on Star, the code again.
    client.click(centre_of(Control::按钮_熊猫清粉));
    const PictureRead on_panda = wait_for_same_picture(client, "client_panda_after_star_code", start);
    EXPECT_EQ(on_panda.text, "");
    EXPECT_TRUE(same_picture(on_panda.path, start.path));
    client.click(centre_of(Control::按钮_星星清粉));
    EXPECT_EQ(wait_for_code(client, "client_star_code_again").text, code.text);
}

// Each service page as a user walks it: a code fetched, a mode, a region
// where the page has one, then the QR code, which names its service and, where
// a request of its own fetches it, the session that request named. (Panda's
// code comes in the login's answer.)
TEST(QrCodeOnScreen, EveryServicePageShowsTheQrCodeOfItsSession)
{
    struct PageWalk {
        const char* service;
        Control page, fetch_code, mode;
        std::optional<Control> region;
        Control ask_qr;
        const char* qr_endpoint;
    };
    const PageWalk walks[] = {
        {"panda", Control::按钮_熊猫清粉, Control::按钮_获取权限码_熊猫, Control::单选框_检测不删除模式_熊猫,
         Control::组合框_地区_熊猫, Control::按钮_获取二维码_熊猫, "panda-login"},
        {"star", Control::按钮_星星清粉, Control::按钮_获取权限码_星星, Control::单选框_检测并删除模式_星星,
         std::nullopt, Control::按钮_获取二维码_星星, "star-qrcode"},
        {"piggy", Control::按钮_小猪清粉, Control::按钮_获取权限码_小猪, Control::单选框_检测屏蔽模式_小猪,
         Control::组合框_地区_小猪, Control::按钮_获取二维码_小猪, "piggy-qrcode"},
    };
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(sim.client_environment());
    ASSERT_EQ(client.failure(), "");
    // Clicks go to a window that has painted and settled, not one still starting.
    settled_start_picture(client, "client_start_settled");
    for (const PageWalk& walk : walks) {
        SCOPED_TRACE(walk.service);
        client.click(centre_of(walk.page));
        client.click(centre_of(walk.fetch_code));
        client.click(centre_of(walk.mode));
        if (walk.region) {
            client.click(centre_of(*walk.region));
            pause(300);
            client.key("Down Down Down Return");
        }
        client.click(centre_of(walk.ask_qr));
        const PictureRead code = wait_for_code(client, std::string("client_") + walk.service + "_page_qr_code");
        ASSERT_EQ(count_requests(sim, walk.qr_endpoint), 1);
        const std::string expected =
            "marvoli-sim:" + std::string(walk.service) + ":login?session=" + last_session(sim, walk.qr_endpoint);
        EXPECT_EQ(code.text.rfind(expected, 0), 0u) << code.text;
        const auto mode_at = code.text.find("&type=");
        EXPECT_TRUE(mode_at != std::string::npos && mode_at > code.text.find('=') + 1) << "no session: " << code.text;
        client.screenshot(std::string("client_") + walk.service + "_page_qr_window");
    }
}

// 180 s pass in 1.5 s of real time.
TEST(QrCodeOnScreen, AnExpiredCodeIsCoveredThenLeavesWithItsPage)
{
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    auto environment = sim.client_environment();
    environment["MARVOLI_CLOCK_SPEED"] = "120";
    ClientOnDisplay client(environment);
    ASSERT_EQ(client.failure(), "");
    const PictureRead start = settled_start_picture(client, "client_start_picture_box_fast_clock");

    ask_star_qr_code(client);
    for (int attempt = 0; attempt < 40 && count_requests(sim, "star-qrcode") == 0; ++attempt) pause(250);
    ASSERT_EQ(count_requests(sim, "star-qrcode"), 1);
    pause(1500);

    // Still on show, but no longer a code anyone can scan.
    const PictureRead expired = wait_for_picture(client, "client_qr_expired_picture", [&](const PictureRead& read) {
        return read.text.empty() && !same_picture(read.path, start.path);
    });
    EXPECT_EQ(expired.text, "");
    EXPECT_FALSE(same_picture(expired.path, start.path));
    client.screenshot("client_qr_expired");

    client.click(centre_of(Control::按钮_熊猫清粉));
    client.click(centre_of(Control::按钮_星星清粉));
    EXPECT_TRUE(same_picture(wait_for_same_picture(client, "client_star_after_expiry", start).path, start.path));
}

TEST(QrCodeOnScreen, ClicksDuringASlowLoginAreDropped)
{
    ClientSim sim({"--fault", "star-login=slow3"});
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(sim.client_environment());
    ASSERT_EQ(client.failure(), "");
    // Clicks go to a window that has painted and settled, not one still starting.
    settled_start_picture(client, "client_start_settled");

    ask_star_qr_code(client);
    for (int click = 0; click < 2; ++click) {
        pause(200);
        client.click(centre_of(Control::按钮_获取二维码_星星));
    }
    // The window keeps painting meanwhile: the page switch clicked during
    // the login is dropped as well, so the Star page stays on show.
    client.click(centre_of(Control::按钮_熊猫清粉));
    const PictureRead code = wait_for_code(client, "client_qr_after_quick_clicks");
    EXPECT_FALSE(code.text.empty());
    pause(4000);  // a replayed click would have logged in again by now
    EXPECT_EQ(count_requests(sim, "star-login"), 1);
    EXPECT_EQ(count_requests(sim, "star-qrcode"), 1);
}

// Ink (text and caret: darker than any box or frame colour) in a window-relative
// rectangle of a fresh screenshot. Wine draws text anti-aliased and grey.
int dark_pixels(ClientOnDisplay& client, const std::string& name, Control control)
{
    const WindowRect rect = window_rect(control);
    const RgbaImage shot = decode_png_rgba(file_bytes(client.capture(name, rect.x, rect.y, rect.width, rect.height)));
    int dark = 0;
    for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
        dark += shot.pixels[i] < 160 && shot.pixels[i + 1] < 160 && shot.pixels[i + 2] < 160;
    return dark;
}

// Typing into a result box changes nothing, while the same keys fill the
// access-code box beside it.
TEST(QrCodeOnScreen, ResultBoxesTakeNoTyping)
{
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(sim.client_environment());
    ASSERT_EQ(client.failure(), "");
    // Clicks go to a window that has painted and settled, not one still starting.
    settled_start_picture(client, "client_start_settled");
    const struct {
        Control box;
        bool takes_typing;
    } boxes[] = {{Control::编辑框_返回数据_熊猫, false}, {Control::编辑框_输入权限码_熊猫, true}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(control_name(box.box));
        client.click(centre_of(box.box));
        pause(300);
        const int before = dark_pixels(client, "client_box_before_typing", box.box);
        client.type("WWWWWWWW");
        pause(300);
        const int after = dark_pixels(client, "client_box_after_typing", box.box);
        if (box.takes_typing)
            EXPECT_GT(after, before + 80) << before;
        else
            EXPECT_LT(std::abs(after - before), 30) << before << " -> " << after;  // a caret at most
    }
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
Geometry window_geometry(XSession& x, const std::string& window)
{
    Geometry geometry;
    std::istringstream lines(x.run("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find('=');
        if (at == std::string::npos) continue;
        const std::string key = line.substr(0, at);
        const int value = std::atoi(line.c_str() + at + 1);
        if (key == "X") geometry.x = value;
        if (key == "Y") geometry.y = value;
        if (key == "WIDTH") geometry.width = value;
        if (key == "HEIGHT") geometry.height = value;
    }
    return geometry;
}

TEST(QrCodeOnScreen, AMessageBoxOpensOverTheWindowWhichHasAnIcon)
{
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(sim.client_environment());
    ASSERT_EQ(client.failure(), "");
    // Clicks go to a window that has painted and settled, not one still starting.
    settled_start_picture(client, "client_start_settled");
    EXPECT_NE(client.session().run("xprop -id " + client.window() + " _NET_WM_ICON").find("CARDINAL"),
              std::string::npos);

    // No access code yet: the Star page says so in a box.
    client.click(centre_of(Control::按钮_星星清粉));
    client.click(centre_of(Control::按钮_获取二维码_星星));
    const std::string box = client.find_message_box();
    ASSERT_FALSE(box.empty());
    const Geometry main = window_geometry(client.session(), client.window());
    const Geometry message = window_geometry(client.session(), box);
    client.screenshot("client_message_box");
    EXPECT_NEAR(message.x + message.width / 2, main.x + main.width / 2, 20);
    EXPECT_NEAR(message.y + message.height / 2, main.y + main.height / 2, 20);
    client.close_message_box(box);
}

}  // namespace
