// The window and its message box on a real X display: the box opens centred
// over the window (not the screen) in the theme's colours of the moment; the
// window has a fixed size and an icon; a read-only text box takes no typing
// and hands the focus on with Tab.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/ui/png_encode.h"
#include "platform/ui/ui_form.h"
#include "platform/ui/ui_theme.h"
#include "tests/ui/ui_display.h"

namespace {

using namespace std::chrono_literals;

// Off the screen's centre, so that a box centred on the screen is told apart.
constexpr ScreenRect window_place{50, 50, 767, 340};

class WindowOnScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(open_test_display(), ""); }

    void show()
    {
        form.show();
        window = find_window("owner");
        ASSERT_FALSE(window.empty());
        run_events_for(200ms);
    }

    // Opens a message box; meanwhile, on the side, finds it, photographs it
    // and closes it with Return. The box's geometry and picture.
    std::pair<ScreenRect, RgbaImage> open_box(const std::string& name)
    {
        ScreenRect box;
        RgbaImage shot;
        std::thread user([&] {
            const std::string id =
                test_display().run("xdotool search --sync --onlyvisible --classname '^message$'", 20);
            const std::string first = id.substr(0, id.find('\n'));
            if (first.empty()) return;
            std::this_thread::sleep_for(300ms);
            box = window_geometry(first);
            shot = capture(name, box);
            test_display().run("xdotool key --window " + first + " Return");
        });
        form.message_box("网络请求连接失败！请检查网络是否正常。", std::nullopt);
        user.join();
        return {box, shot};
    }

    UiForm form{window_place.x, window_place.y, window_place.w, window_place.h, "owner", "owner"};
    std::string window;
};

// Whether the 8 x 8 pixels at the top left corner of the box, its ground, have the colour.
bool ground_is(const RgbaImage& box, std::uint32_t rgb)
{
    if (box.width < 10 || box.height < 10) return false;
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x) {
            const std::uint8_t* p = &box.pixels[(y * box.width + x) * 4];
            if (std::abs(p[0] - int(rgb >> 16 & 0xFF)) > 3 || std::abs(p[1] - int(rgb >> 8 & 0xFF)) > 3 ||
                std::abs(p[2] - int(rgb & 0xFF)) > 3)
                return false;
        }
    return true;
}

TEST_F(WindowOnScreen, MessageBoxIsCentredOverTheWindowInTheThemeOfTheMoment)
{
    // A box raised before the window shows goes over where it will be.
    const std::uint32_t toolkit_ground = ui_color(UiColorRole::window_background);
    const auto [early, early_shot] = open_box("message_box_early");
    ASSERT_GT(early.w, 0) << "the box never showed";
    EXPECT_NEAR(early.x + early.w / 2, window_place.x + window_place.w / 2, 2);
    EXPECT_NEAR(early.y + early.h / 2, window_place.y + window_place.h / 2, 2);
    EXPECT_TRUE(ground_is(early_shot, toolkit_ground));

    show();
    ui_set_color(UiColorRole::window_background, 0x2A5C8E);
    const auto [themed, themed_shot] = open_box("message_box_themed");
    ui_set_color(UiColorRole::window_background, toolkit_ground);
    ASSERT_GT(themed.w, 0) << "the box never showed";
    EXPECT_NEAR(themed.x + themed.w / 2, window_place.x + window_place.w / 2, 2);
    EXPECT_NEAR(themed.y + themed.h / 2, window_place.y + window_place.h / 2, 2);
    EXPECT_TRUE(ground_is(themed_shot, 0x2A5C8E));
}

TEST_F(WindowOnScreen, HasFixedSizeAndIcon)
{
    RgbaImage icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 200)};
    ASSERT_TRUE(form.set_icon(encode_png_rgba(icon)));
    EXPECT_FALSE(form.set_icon(Bytes{1, 2, 3}));  // not a picture: the icon stays
    show();
    std::string hints, icons;
    run_beside_events([&] {
        hints = test_display().run("xprop -id " + window + " WM_NORMAL_HINTS");
        icons = test_display().run("xprop -id " + window + " _NET_WM_ICON");
    });
    EXPECT_NE(hints.find("minimum size: 767 by 340"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 767 by 340"), std::string::npos) << hints;
    EXPECT_NE(icons.find("32 x 32"), std::string::npos) << icons.substr(0, 200);
}

TEST_F(WindowOnScreen, ReadOnlyBoxTakesNoTypingAndTabMovesOn)
{
    const int box = form.add({UiKind::multi_line_edit, ui_window, 10, 10, 300, 100, "结果\r\n"});
    const int next = form.add({UiKind::single_line_edit, ui_window, 10, 120, 300, 30, ""});
    form.set_read_only(box, true);
    show();
    run_beside_events([&] {
        click(window, 150, 60);
        test_display().run("xdotool type --delay 20 ab");
        test_display().run("xdotool key BackSpace Return ctrl+v Tab");
        test_display().run("xdotool type --delay 20 cd");
    });
    run_events_for(300ms);
    EXPECT_EQ(form.text(box), "结果\r\n");
    EXPECT_EQ(form.text(next), "cd");

    // The same keys in the box once it may be edited.
    form.set_read_only(box, false);
    run_beside_events([&] {
        click(window, 150, 60);
        test_display().run("xdotool key ctrl+End");
        test_display().run("xdotool type --delay 20 ab");
    });
    run_events_for(300ms);
    EXPECT_EQ(form.text(box), "结果\r\nab");
}

TEST_F(WindowOnScreen, EveryChoiceInAListRunsItsHandlerOnce)
{
    const int list = form.add({UiKind::combo, ui_window, 10, 10, 200, 24, ""});
    const std::array<std::string_view, 5> regions{"请选择省份", "全国", "河北", "浙江", "陕西"};
    form.set_items(list, regions);
    std::vector<int> runs;  // the chosen index at each run
    form.on_event(list, [&] { runs.push_back(form.chosen_index(list)); });
    show();
    struct Choice {
        const char* how;
        std::string keys;  // after a click that opens the list; none: a second click, on the item under the pointer
        int index;
    };
    const Choice choices[] = {
        {"keys in the open list", "Down Down Return", 1},
        {"keys again", "Down Return", 2},
        {"Return on the item already chosen", "Return", 2},
        {"a click on the item under the pointer", "", 2},
    };
    std::vector<int> expected;
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.how);
        run_beside_events([&] {
            EXPECT_FALSE(wait_for_popup(0ms)) << "a list was open before the click";
            click(window, 100, 22);
            EXPECT_TRUE(wait_for_popup(5000ms)) << "the list did not open";
            if (choice.keys.empty()) {
                click(window, 100, 22);
            } else {
                test_display().run("xdotool key " + choice.keys);
            }
        });
        expected.push_back(choice.index);
        EXPECT_TRUE(run_events_until([&] { return runs.size() >= expected.size(); }, 5000ms));
        handle_events_sent_so_far();
        EXPECT_EQ(runs, expected);
        runs.resize(expected.size());
    }
}

}  // namespace
