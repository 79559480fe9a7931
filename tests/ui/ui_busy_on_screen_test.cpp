// Input that arrives while a handler is busy is dropped, on a real X display:
// clicks and typing sent during the handler start nothing after it, whether
// the handler blocks the GUI thread, pumps events as a long decode does, or
// waits for work on another thread; the two last keep the window painted,
// through an exposure by another window too.

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/png_encode.h"
#include "platform/ui/ui_form.h"
#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_toolkit.h"
#include "tests/ui/ui_display.h"

namespace {

using namespace std::chrono_literals;

constexpr int window_x = 60, window_y = 40;
constexpr ScreenRect picture_place{230, 20, 120, 120};  // in the window

Bytes plain_png(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    RgbaImage image{100, 100, {}};
    for (int i = 0; i < 100 * 100; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
    return encode_png_rgba(image);
}

// Share of the pixels of `shot` within 40 of the colour.
double share_of(const RgbaImage& shot, int r, int g, int b)
{
    if (shot.empty()) return 0;
    int hits = 0;
    for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
        hits += std::abs(shot.pixels[i] - r) + std::abs(shot.pixels[i + 1] - g) + std::abs(shot.pixels[i + 2] - b) < 40;
    return static_cast<double>(hits) / (shot.width * shot.height);
}

class BusyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(open_test_display(), "");
        form.show();
        window = find_window("busy");
        ASSERT_FALSE(window.empty());
        run_events_for(200ms);
    }

    // What a user does while the handler runs: three more clicks on the button,
    // a click into the edit box and some typing.
    void impatient_user()
    {
        for (int i = 0; i < 3; ++i) click(window, 70, 35);
        click(window, 110, 85);
        test_display().run("xdotool type --delay 20 abc");
    }

    // The picture's area on the screen.
    RgbaImage picture_on_screen(const std::string& name)
    {
        return capture(name, {window_x + picture_place.x + 10, window_y + picture_place.y + 10, 100, 100});
    }

    // Another window over the picture for a moment: the picture must be drawn again.
    void cover_and_uncover_picture()
    {
        const pid_t cover = test_display().start(
            {"xlogo", "-geometry", "200x200+" + std::to_string(window_x + 200) + "+" + std::to_string(window_y)});
        test_display().run("xdotool search --sync --onlyvisible --class '^XLogo$'", 10);
        std::this_thread::sleep_for(300ms);
        test_display().stop(cover);
        std::this_thread::sleep_for(400ms);
    }

    UiForm form{window_x, window_y, 380, 160, "busy", "busy"};
    const int button = form.add({UiKind::button, ui_window, 20, 20, 100, 30, "go"});
    const int edit = form.add({UiKind::single_line_edit, ui_window, 20, 70, 180, 30, ""});
    const int picture = form.add(
        {UiKind::picture_box, ui_window, picture_place.x, picture_place.y, picture_place.w, picture_place.h, ""});
    std::string window;
    int clicks = 0;
};

TEST_F(BusyWindow, InputDuringABlockingHandlerIsDroppedNotReplayed)
{
    form.on_event(button, [&] {
        if (++clicks > 1) return;
        // A request that keeps the GUI thread until the user is done.
        std::thread user([&] { impatient_user(); });
        user.join();
        std::this_thread::sleep_for(100ms);
    });
    run_beside_events([&] { click(window, 70, 35); });
    run_events_for(700ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.text(edit), "");

    // Once the handler has ended, the same input counts again.
    run_beside_events([&] { impatient_user(); });
    run_events_for(500ms);
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(form.text(edit), "abc");
}

TEST_F(BusyWindow, PumpingHandlerKeepsPaintingAndDropsInput)
{
    RgbaImage during, after_exposure;
    form.on_event(button, [&] {
        if (++clicks > 1) return;
        form.set_picture(picture, plain_png(220, 30, 30));
        // A long decode: the pump is called far more often than it acts.
        std::atomic<bool> user_done{false};
        std::thread user([&] {
            std::this_thread::sleep_for(300ms);
            during = picture_on_screen("busy_pump_during");
            impatient_user();
            cover_and_uncover_picture();
            after_exposure = picture_on_screen("busy_pump_after_exposure");
            user_done = true;
        });
        while (!user_done) ui_process_pending_events();
        user.join();
    });
    run_beside_events([&] { click(window, 70, 35); });
    run_events_for(700ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.text(edit), "");
    EXPECT_GT(share_of(during, 220, 30, 30), 0.95) << "the new picture was not drawn during the handler";
    EXPECT_GT(share_of(after_exposure, 220, 30, 30), 0.95) << "the picture was not drawn again after exposure";
}

TEST_F(BusyWindow, WaitingOnOtherThreadKeepsPaintingAndDropsInput)
{
    RgbaImage during, after_exposure;
    form.on_event(button, [&] {
        if (++clicks > 1) return;
        form.set_picture(picture, plain_png(30, 30, 220));
        ui_wait_keeping_painted([&] {
            std::this_thread::sleep_for(300ms);
            during = picture_on_screen("busy_wait_during");
            impatient_user();
            cover_and_uncover_picture();
            after_exposure = picture_on_screen("busy_wait_after_exposure");
        });
    });
    run_beside_events([&] { click(window, 70, 35); });
    run_events_for(700ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.text(edit), "");
    EXPECT_GT(share_of(during, 30, 30, 220), 0.95) << "the new picture was not drawn during the wait";
    EXPECT_GT(share_of(after_exposure, 30, 30, 220), 0.95) << "the picture was not drawn again after exposure";
}

TEST(WaitKeepingPainted, HandsBackWhatTheWorkThrew)
{
    ASSERT_EQ(open_test_display(), "");
    EXPECT_THROW(ui_wait_keeping_painted([] { throw std::runtime_error("refused"); }), std::runtime_error);
    EXPECT_FALSE(ui_input_held());
}

// Seen by the toolkit each time its event loop is about to sleep.
void count_wake_up(void* data) { ++*static_cast<int*>(data); }

TEST(WaitKeepingPainted, SleepsUntilTheWorkEndsInsteadOfLookingNowAndThen)
{
    ASSERT_EQ(open_test_display(), "");
    run_events_for(100ms);  // what the display still had to say
    int wake_ups = 0;
    Fl::add_check(count_wake_up, &wake_ups);
    ui_wait_keeping_painted([] { std::this_thread::sleep_for(300ms); });
    Fl::remove_check(count_wake_up, &wake_ups);
    // Nothing else happens meanwhile: a loop that looked every 10 ms would have woken about 30 times.
    EXPECT_LE(wake_ups, 3);
}

TEST(InputHold, NestsAndEndsWithTheOutermost)
{
    EXPECT_FALSE(ui_input_held());
    {
        const UiInputHold outer;
        {
            const UiInputHold inner;
            EXPECT_TRUE(ui_input_held());
        }
        EXPECT_TRUE(ui_input_held());
    }
    EXPECT_FALSE(ui_input_held());
}

TEST(RateLimit, ActsAtMostOncePerGap)
{
    SteadyTime now{};
    RateLimit limit(10ms, [&] { return now; });
    struct Step {
        std::chrono::milliseconds advance;
        bool due;
    };
    // The first call acts; then only once 10 ms have passed since the last call that acted.
    const Step steps[] = {{0ms, true},  {0ms, false}, {9ms, false}, {1ms, true}, {5ms, false},
                          {4ms, false}, {1ms, true},  {30ms, true}, {10ms, true}};
    for (const Step& step : steps) {
        now += step.advance;
        EXPECT_EQ(limit.due(), step.due) << "at " << now.time_since_epoch().count();
    }
}

}  // namespace
