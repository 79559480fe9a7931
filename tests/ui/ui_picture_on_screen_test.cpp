// The picture box's caption and covered state on a real X display: a QR code
// with a caption under it still reads (zbar) and the caption is drawn; covered,
// the same code no longer reads. And the repeating timer that drives a countdown.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "platform/ui/ui_form.h"
#include "platform/ui/ui_timer.h"
#include "sim/qr_png.h"
#include "tests/ui/ui_display.h"

namespace {

using namespace std::chrono_literals;

constexpr int window_x = 40, window_y = 40;
constexpr ScreenRect picture_place{10, 10, 220, 230};  // the client's picture box size
constexpr int band_top = 212;                          // the caption band, below the space the code fits in

// What zbar reads in the picture box on screen (empty when nothing).
std::string read_code_on_screen(const std::string& name)
{
    capture(name, {window_x + picture_place.x, window_y + picture_place.y, picture_place.w, picture_place.h});
    std::string text =
        test_display().run("zbarimg --raw -q " + std::string(MARVOLI_SCREENSHOT_DIR) + "/" + name + ".png");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Dark pixels in the band along the bottom of the picture box: the caption's strokes.
int caption_pixels(const std::string& name)
{
    const RgbaImage band = capture(name, {window_x + picture_place.x, window_y + picture_place.y + band_top,
                                          picture_place.w, picture_place.h - band_top});
    int dark = 0;
    for (std::size_t i = 0; i + 3 < band.pixels.size(); i += 4)
        dark += band.pixels[i] < 100 && band.pixels[i + 1] < 100 && band.pixels[i + 2] < 100;
    return dark;
}

class PictureOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(open_test_display(), "");
        const std::string png = qr_png(code);
        ASSERT_FALSE(png.empty());
        ASSERT_TRUE(form.set_picture(picture, Bytes(png.begin(), png.end())));
        form.show();
        ASSERT_FALSE(find_window("picture").empty());
        run_events_for(300ms);
    }

    const std::string code = "marvoli-test:caption-and-cover";
    UiForm form{window_x, window_y, 240, 250, "picture", "picture"};
    const int picture = form.add(
        {UiKind::picture_box, ui_window, picture_place.x, picture_place.y, picture_place.w, picture_place.h, ""});
};

TEST_F(PictureOnScreen, CaptionLeavesTheCodeReadableAndCoverMakesItUnreadable)
{
    EXPECT_EQ(read_code_on_screen("picture_plain"), code);
    EXPECT_EQ(caption_pixels("picture_plain_band"), 0);

    form.set_picture_caption(picture, "有效期剩余 180 秒");
    run_events_for(300ms);
    EXPECT_EQ(read_code_on_screen("picture_caption"), code);
    EXPECT_GT(caption_pixels("picture_caption_band"), 40);

    form.set_picture_covered(picture, true);
    form.set_picture_caption(picture, "二维码已过期，请重新获取");
    run_events_for(300ms);
    EXPECT_EQ(read_code_on_screen("picture_covered"), "");
    EXPECT_GT(caption_pixels("picture_covered_band"), 40);

    // Uncovered again, and a new picture comes without caption or cover.
    form.set_picture_covered(picture, false);
    run_events_for(300ms);
    EXPECT_EQ(read_code_on_screen("picture_uncovered"), code);
    const std::string png = qr_png(code);
    form.set_picture_covered(picture, true);
    form.set_picture(picture, Bytes(png.begin(), png.end()));
    run_events_for(300ms);
    EXPECT_EQ(read_code_on_screen("picture_new"), code);
    EXPECT_EQ(caption_pixels("picture_new_band"), 0);
}

TEST(RepeatingTimer, TicksEveryPeriodUntilDestroyed)
{
    ASSERT_EQ(open_test_display(), "");
    int ticks = 0;
    auto timer = std::make_unique<UiRepeatingTimer>(50ms, [&] { ++ticks; });
    EXPECT_TRUE(run_events_until([&] { return ticks >= 3; }, 5s));
    timer.reset();
    const int at_end = ticks;
    run_events_for(200ms);
    EXPECT_EQ(ticks, at_end);

    // A tick may end its own timer.
    int self_ending = 0;
    timer = std::make_unique<UiRepeatingTimer>(20ms, [&] {
        ++self_ending;
        timer.reset();
    });
    run_events_for(200ms);
    EXPECT_EQ(self_ending, 1);
}

}  // namespace
