// The real client on a private X display: its window maps with the full
// caption, shows the start picture in the picture box, and the left buttons
// switch pages. Checked on screenshots, pixel by pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/main_window_layout.h"
#include "client/start_picture.h"
#include "platform/ui/png_decode.h"
#include "tests/client/x_session.h"
#include "tests/http/loopback_server.h"

namespace {

struct Point {
    int x, y;
};

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class ClientOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        // The client asks the app-init endpoint at start: here it learns that it is current.
        ::setenv("MARVOLI_APP_INIT_URL", (app_init.base_url() + "/api/app/appinit/").c_str(), 1);
        ASSERT_GT(x.start({MARVOLI_CLIENT_PATH}), 0);
        window = trimmed(x.run("xdotool search --sync --onlyvisible --classname '^marvoli$'", 60));
        ASSERT_FALSE(window.empty()) << "the client's window never mapped";
        window = window.substr(0, window.find('\n'));
        std::istringstream geometry(x.run("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("X=", 0) == 0) origin.x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) origin.y = std::stoi(line.substr(2));
        }
    }

    void click(Point at)
    {
        x.run("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
              " click 1");
    }

    // The whole screen, decoded; also kept as a file beside the test for a look by eye.
    RgbaImage screenshot(const std::string& name)
    {
        const std::string path = name + ".png";
        x.run("import -window root " + path, 30);
        std::ifstream file(path, std::ios::binary);
        const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return decode_png_rgba(png);
    }

    // Share of pixels in a window-relative rectangle that pass `test`.
    template <typename Test>
    static double share(const RgbaImage& shot, Point window_origin, int left, int top, int width, int height, Test test)
    {
        int hits = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const auto* p = &shot.pixels[((window_origin.y + y) * shot.width + window_origin.x + x) * 4];
                hits += test(p[0], p[1], p[2]);
            }
        return static_cast<double>(hits) / (width * height);
    }

    LoopbackServer app_init{ok_answer(R"({"code":1,"data":{"version":"2.02","notice":""}})"), "127.0.20.5"};
    XSession x;
    std::string window;
    Point origin{0, 0};
};

bool white(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }
bool dark(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }

// The area of a page between the access-code row and the result box: controls
// on grey on the service pages, the help text's white edit box on page 3.
constexpr int middle_left = 104 + 20, middle_top = 16 + 45, middle_w = 320, middle_h = 100;

TEST_F(ClientOnScreen, MapsWithCaptionStartPictureAndSwitchesPages)
{
    EXPECT_EQ(trimmed(x.run("xdotool getwindowname " + window)),
              reinterpret_cast<const char*>(u8"Marvoli - Pellik - 仅供学习交流 v2.02"));

    const RgbaImage first = screenshot("client_start");
    ASSERT_FALSE(first.empty());
    ASSERT_GE(first.width, origin.x + main_window_width);

    // The picture box (21, 21 in the group box at 492, 14; 220 x 230) shows the
    // 200 x 200 start picture centred: every opaque pixel of it is on screen.
    const auto bytes = start_picture_png();
    const RgbaImage picture = decode_png_rgba(Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(picture.width, 200);
    const Point picture_origin{origin.x + 492 + 21 + 10, origin.y + 14 + 21 + 15};
    int opaque = 0, matching = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto* want = &picture.pixels[(y * 200 + x) * 4];
            if (want[3] != 255) continue;
            ++opaque;
            const auto* got = &first.pixels[((picture_origin.y + y) * first.width + picture_origin.x + x) * 4];
            matching += std::abs(got[0] - want[0]) <= 8 && std::abs(got[1] - want[1]) <= 8 &&
                        std::abs(got[2] - want[2]) <= 8;
        }
    ASSERT_GT(opaque, 10000);
    EXPECT_GT(matching, opaque * 99 / 100) << matching << " of " << opaque << " opaque pixels match";

    // Page 0 at start: no white edit box in the middle band.
    EXPECT_LT(share(first, origin, middle_left, middle_top, middle_w, middle_h, white), 0.2);

    click({8 + 44, 155 + 17});  // 按钮_使用帮助
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const RgbaImage help = screenshot("client_help_page");
    ASSERT_FALSE(help.empty());
    EXPECT_GT(share(help, origin, middle_left, middle_top, middle_w, middle_h, white), 0.7);
    EXPECT_GT(share(help, origin, middle_left, middle_top, middle_w, middle_h, dark), 0.005);  // the help text

    click({8 + 44, 203 + 17});  // 按钮_更新记录: the empty update log
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const RgbaImage log = screenshot("client_update_page");
    ASSERT_FALSE(log.empty());
    EXPECT_GT(share(log, origin, middle_left, middle_top, middle_w, middle_h, white), 0.99);

    click({8 + 44, 17 + 17});  // 按钮_熊猫清粉: back to page 0
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const RgbaImage again = screenshot("client_panda_page");
    ASSERT_FALSE(again.empty());
    EXPECT_LT(share(again, origin, middle_left, middle_top, middle_w, middle_h, white), 0.2);
}

}  // namespace
