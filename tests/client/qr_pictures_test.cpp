// What 图片框1 shows per page, against a recording window and a clock the
// test moves: QR codes stay with the page that asked for them, count their
// lifetime down, and are covered, then dropped, once it is over.

#include <gtest/gtest.h>

#include "client/clock_speed.h"
#include "client/window/qr_pictures.h"
#include "platform/ui/png_encode.h"
#include "tests/client/recording_window.h"

namespace {

using namespace std::chrono_literals;

// Encodes a 4x4 opaque PNG of one colour. It has to be a real PNG because the recording window's
// set_picture returns false for bytes that don't decode. Different red values give different
// bytes, so comparing Bytes tells which code is on show.
Bytes plain_png(std::uint8_t red)
{
    RgbaImage image{.width = 4, .height = 4, .pixels = {}};
    for (int i = 0; i < 16; ++i) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
    return encode_png_rgba(image);
}

class QrPicturesTest : public ::testing::Test {
protected:
    SteadyTime now{};
    // The lambda reads `now` through `this` at each call, so a test moves time just by assigning
    // to `now`.
    QrPictures pictures{[this] { return now; }};
    RecordingWindow window;
    const Bytes panda_code = plain_png(10);
    const Bytes star_code = plain_png(200);
};

TEST_F(QrPicturesTest, CaptionCountsTheLifetimeDownThenCoversTheCode)
{
    ASSERT_TRUE(pictures.show_code(window, Page::panda, panda_code));
    EXPECT_EQ(window.pictures.back(), panda_code);
    // Remaining seconds are rounded up: at 999 ms there are 179.001 s left and the caption still
    // says 180, and at 179'999 ms the last millisecond still counts as 1. A caption of 0 therefore
    // never shows; at exactly 180'000 ms the code counts as expired.
    const struct {
        std::chrono::milliseconds age;
        const char* caption;
        bool covered;
    } steps[] = {
        {0ms, "有效期剩余 180 秒", false},
        {999ms, "有效期剩余 180 秒", false},
        {1000ms, "有效期剩余 179 秒", false},
        {179'999ms, "有效期剩余 1 秒", false},
        {180'000ms, "二维码已过期，请重新获取", true},
        {500'000ms, "二维码已过期，请重新获取", true},
    };
    const SteadyTime got = now;
    for (const auto& step : steps) {
        // Each age is measured from the moment the code was shown, so the steps don't add up.
        now = got + step.age;
        pictures.tick(window);
        EXPECT_EQ(window.picture_caption, step.caption) << step.age.count();
        EXPECT_EQ(window.picture_covered, step.covered) << step.age.count();
    }
    EXPECT_EQ(window.pictures.size(), 1u);  // covered in place, not replaced
}

TEST_F(QrPicturesTest, EachPageShowsOnlyItsOwnCodeWhileItLives)
{
    pictures.show_code(window, Page::panda, panda_code);
    pictures.show_page(window, Page::star);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);  // never the Panda code
    EXPECT_EQ(window.picture_caption, "");
    pictures.show_code(window, Page::star, star_code);

    // A code's lifetime runs on while another page is showing: 180 - 100 leaves 80 s for Panda.
    now += 100s;
    pictures.show_page(window, Page::panda);
    EXPECT_EQ(window.pictures.back(), panda_code);
    EXPECT_EQ(window.picture_caption, "有效期剩余 80 秒");
    pictures.show_page(window, Page::help);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);

    now += 80s;  // Panda's code is 180 s old, Star's 180 s too
    // A code that ran out while its page was away gives way to the start picture on return. The
    // cover is for a code that expires while on show.
    pictures.show_page(window, Page::panda);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);
    pictures.show_page(window, Page::star);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);
}

// The clock stands still in this test, so expiry can't be what removes the code.
TEST_F(QrPicturesTest, ANewAttemptPutsTheStartPictureBackAndForgetsTheOldCode)
{
    pictures.show_code(window, Page::piggy, panda_code);
    pictures.show_page(window, Page::piggy);
    pictures.begin_attempt(window, Page::piggy);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);
    EXPECT_EQ(window.picture_caption, "");

    // A failed attempt leaves no code behind, also after a trip to another page.
    EXPECT_FALSE(pictures.show_code(window, Page::piggy, bytes_of("not a picture")));
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);
    pictures.show_page(window, Page::star);
    // Leaving and coming back makes show_page draw from what is kept for the page, so a leftover
    // code would turn up here.
    pictures.show_page(window, Page::piggy);
    EXPECT_EQ(window.pictures.back(), RecordingWindow::start_picture);
}

TEST_F(QrPicturesTest, TheClaimImageHasItsOwnCaptionAndDoesNotExpire)
{
    pictures.show_page(window, Page::star);
    pictures.show_claim_image(window, Page::star, star_code);
    EXPECT_EQ(window.picture_caption, "扫码领取权限码");
    // Far past the 180 s of a QR code, so both the tick and the return to the page would reveal an
    // expiry.
    now += 1h;
    pictures.tick(window);
    pictures.show_page(window, Page::piggy);
    pictures.show_page(window, Page::star);
    EXPECT_EQ(window.pictures.back(), star_code);
    EXPECT_EQ(window.picture_caption, "扫码领取权限码");
    EXPECT_FALSE(window.picture_covered);
}

// Text that isn't wholly a number, such as "120x", leaves the clock at real speed, as do values of
// 1 or less.
TEST(ClockSpeed, RunsFasterOnlyForASpeedAboveOne)
{
    SteadyTime real_now{};
    const SteadyClock real = [&] { return real_now; };
    const struct {
        const char* speed;
        std::chrono::seconds after_one_second;
    } cases[] = {
        {"120", 120s}, {"2.5", 2s},  // 2.5 s, in whole seconds
        {"1", 1s},     {"0.5", 1s}, {"-3", 1s}, {"", 1s}, {"fast", 1s}, {"120x", 1s},
    };
    for (const auto& c : cases) {
        real_now = SteadyTime{} + 1000s;
        const SteadyClock clock = clock_at_speed(c.speed, real);
        // Only the difference between two readings is checked, so the clock may start from any
        // origin.
        const SteadyTime start = clock();
        real_now += 1s;
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(clock() - start), c.after_one_second) << c.speed;
    }
}

}  // namespace
