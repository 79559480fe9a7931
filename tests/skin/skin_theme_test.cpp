// The shipped skin is meant to be read at 12 pixels: every text stands on its
// ground with a contrast of at least 7:1 (the stricter accessibility level),
// with the aero tint off and with the tints the client sets, and the button of
// the page on show stands apart from the other buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/skin/skin_engine_c.h"

namespace {

double linear(unsigned channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(unsigned rgb)
{
    return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

double contrast(unsigned a, unsigned b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Pair {
    skin_color_slot text, ground;
};

const std::vector<Pair> text_pairs{
    {SKIN_WINDOW_TEXT, SKIN_WINDOW_BACKGROUND},
    {SKIN_BUTTON_TEXT, SKIN_BUTTON_FACE},
    {SKIN_SELECTED_BUTTON_TEXT, SKIN_SELECTED_BUTTON_FACE},
    {SKIN_EDIT_TEXT, SKIN_EDIT_BACKGROUND},
    {SKIN_EDIT_TEXT, SKIN_SELECTION},
    {SKIN_STATUS_TEXT, SKIN_STATUS_BACKGROUND},
};

TEST(SkinTheme, TextIsReadableOnEveryGroundWithAndWithoutTint)
{
    skin_description skin{};
    ASSERT_TRUE(parse(read_skin_description(), skin));
    struct Setting {
        const char* what;
        skin_aero aero;
    };
    const std::vector<Setting> settings{
        {"tint off", {{255, 0, 0, 6, 0, 0, 0, 51, 204}, 0}},
        {"the skin's own tint", {{255, 0, 0, 6, 0, 0, 0, 0, 0}, 1}},
        {"the client's blue tint", {{255, 0, 0, 6, 0, 0, 0, 51, 204}, 1}},
    };
    for (const Setting& setting : settings) {
        unsigned palette[SKIN_COLOR_SLOT_COUNT];
        skin_make_palette(&skin, &setting.aero, palette);
        for (const Pair& pair : text_pairs) {
            EXPECT_GE(contrast(palette[pair.text], palette[pair.ground]), 7.0)
                << setting.what << ": " << skin_slot_name(pair.text) << " on " << skin_slot_name(pair.ground);
        }
    }
}

TEST(SkinTheme, SelectedPageButtonStandsApart)
{
    skin_description skin{};
    ASSERT_TRUE(parse(read_skin_description(), skin));
    EXPECT_GE(contrast(skin.colors[SKIN_SELECTED_BUTTON_FACE], skin.colors[SKIN_BUTTON_FACE]), 3.0);
    EXPECT_GE(contrast(skin.colors[SKIN_SELECTED_BUTTON_FACE], skin.colors[SKIN_WINDOW_BACKGROUND]), 3.0);
}

}  // namespace
