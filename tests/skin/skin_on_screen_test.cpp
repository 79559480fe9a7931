// The real client on a private X display, once with its skin engine and once
// with the engine left out (MARVOLI_NO_SKIN=1): the skinned window wears the
// skin's colours, tint included, where the unskinned one shows the toolkit's
// grey. Checked on screenshots, which stay beside the test for a look by eye.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/ui/png_decode.h"
#include "tests/client/client_on_display.h"
#include "tests/http/loopback_server.h"
#include "tests/skin/skin_engine_c.h"

namespace {

struct Rect {
    int x, y, w, h;  // window-relative
};

// Areas of the main window (positions from its layout) whose ground is one colour.
constexpr Rect ground{10, 245, 80, 35};                     // below the left buttons
constexpr Rect status_bar{2, 287, 632, 17};                 // 状态条1, inside its border
constexpr Rect selected_button{10, 19, 84, 30};             // 按钮_熊猫清粉: page 0 is on show at start
constexpr Rect plain_button{10, 67, 84, 30};                // 按钮_星星清粉
constexpr Rect picture_ground{492 + 22, 14 + 22, 218, 12};  // 图片框1 above the start picture

struct Shot {
    RgbaImage image;
    int origin_x = 0, origin_y = 0;

    // Share of the pixels in `area` within `tolerance` of `rgb` in every channel.
    double share_near(const Rect& area, unsigned rgb, int tolerance) const
    {
        int hits = 0;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x) {
                const auto* p = &image.pixels[((origin_y + y) * image.width + origin_x + x) * 4];
                hits += std::abs(p[0] - static_cast<int>(rgb >> 16 & 0xFF)) <= tolerance &&
                        std::abs(p[1] - static_cast<int>(rgb >> 8 & 0xFF)) <= tolerance &&
                        std::abs(p[2] - static_cast<int>(rgb & 0xFF)) <= tolerance;
            }
        return static_cast<double>(hits) / (area.w * area.h);
    }

    // The window-relative pixel at x, y as 0xRRGGBB.
    unsigned pixel(int x, int y) const
    {
        const auto* p = &image.pixels[((origin_y + y) * image.width + origin_x + x) * 4];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

class SkinOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client asks the app-init endpoint at start: here it learns that it is current.
        ::setenv("MARVOLI_APP_INIT_URL", (app_init.base_url() + "/api/app/appinit/").c_str(), 1);
        ASSERT_TRUE(parse(read_skin_description(), skin));
        const skin_aero client_tint{{255, 0, 0, 6, 0, 0, 0, 51, 204}, 1};
        skin_make_palette(&skin, &client_tint, palette);
    }

    // Starts the client with `environment` added to its own, takes a screenshot
    // once its window is up, and stops it again.
    static Shot shoot(const std::map<std::string, std::string>& environment, const std::string& name)
    {
        ClientOnDisplay client(environment);
        Shot shot;
        if (!client.failure().empty()) return shot;
        shot.origin_x = client.origin().x;
        shot.origin_y = client.origin().y;
        client.session().run("sleep 0.5");
        shot.image = client.screenshot(name);
        return shot;
    }

    LoopbackServer app_init{ok_answer(R"({"code":1,"data":{"version":"2.02","notice":""}})"), "127.0.20.6"};
    skin_description skin{};
    unsigned palette[SKIN_COLOR_SLOT_COUNT]{};
};

TEST_F(SkinOnScreen, TheSkinnedWindowWearsTheSkinsColoursWhereTheUnskinnedOneIsGrey)
{
    const Shot skinned = shoot({}, "skin_skinned");
    ASSERT_FALSE(skinned.image.empty()) << "the skinned client's window never showed";
    const Shot plain = shoot({{"MARVOLI_NO_SKIN", "1"}}, "skin_unskinned");
    ::unsetenv("MARVOLI_NO_SKIN");
    ASSERT_FALSE(plain.image.empty()) << "the unskinned client's window never showed";

    // Windows' own button face is near white like the skin's: only where the
    // toolkit's face is grey does a left-hand button tell the two apart.
    const bool grey_buttons_without_skin = std::getenv("MARVOLI_WINDOWS_CLIENT") == nullptr;
    struct Area {
        const char* what;
        Rect rect;
        skin_color_slot slot;
        int tolerance;
        double skinned_share;  // at least this share of the area in the slot's colour when skinned
        bool differs_without_skin;
    };
    const std::vector<Area> areas{
        {"window ground", ground, SKIN_WINDOW_BACKGROUND, 4, 0.95, true},
        {"picture box ground", picture_ground, SKIN_WINDOW_BACKGROUND, 4, 0.95, true},
        {"status bar", status_bar, SKIN_STATUS_BACKGROUND, 4, 0.6, true},
        // Button faces are shaded by the scheme: a looser match.
        {"a left-hand button", plain_button, SKIN_BUTTON_FACE, 12, 0.6, grey_buttons_without_skin},
        {"left-hand button of the page on show", selected_button, SKIN_SELECTED_BUTTON_FACE, 40, 0.3, true},
    };
    for (const Area& area : areas) {
        const unsigned colour = palette[area.slot];
        EXPECT_GE(skinned.share_near(area.rect, colour, area.tolerance), area.skinned_share) << area.what;
        if (area.differs_without_skin)
            EXPECT_LE(plain.share_near(area.rect, colour, area.tolerance), 0.05) << area.what << " without the skin";
    }
    // The unskinned window keeps the toolkit's plain grey ground (FLTK's, or the system's face colour).
    const unsigned plain_ground = plain.pixel(ground.x + ground.w / 2, ground.y + ground.h / 2);
    EXPECT_TRUE((plain_ground >> 16 & 0xFF) == (plain_ground & 0xFF) &&
                (plain_ground >> 8 & 0xFF) == (plain_ground & 0xFF))
        << std::hex << plain_ground;
    EXPECT_GE(plain.share_near(ground, plain_ground, 4), 0.95);
}

}  // namespace
