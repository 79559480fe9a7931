// The aero tint arithmetic and the palette the engine sends.

#include <gtest/gtest.h>

#include <vector>

#include "tests/skin/skin_engine_c.h"

namespace {

// Values not given stay 0; the list must not be longer than the array in skin_aero.
skin_aero aero_of(std::vector<int> values, bool on)
{
    skin_aero aero{};
    for (std::size_t i = 0; i < values.size(); ++i) aero.values[i] = values[i];
    aero.on = on ? 1 : 0;
    return aero;
}

TEST(SkinPalette, BlendMixesEachChannelAndRounds)
{
    struct Case {
        unsigned base, over, alpha, expected;
    };
    // Each channel is base + (over - base) * alpha / 255, rounded: from 0 to 255 at alpha 128 that
    // is 128, or 0x80.
    const std::vector<Case> cases{
        {0x000000, 0xFFFFFF, 0, 0x000000},     {0x000000, 0xFFFFFF, 255, 0xFFFFFF}, {0x000000, 0xFFFFFF, 128, 0x808080},
        {0xFF0000, 0x0000FF, 51, 0xCC0033},   // 204.0 red, 51.0 blue, channels kept apart
        {0x0A0A0A, 0x0B0B0B, 128, 0x0B0B0B},  // 10.5 rounds up
        {0x102030, 0x102030, 77, 0x102030},    {0x000000, 0xFFFFFF, 999, 0xFFFFFF},  // alpha clamps to 255
        {0xFF000000, 0x00000000, 0, 0x000000},  // bits above the colour are dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skin_blend(c.base, c.over, c.alpha), c.expected)
            << std::hex << c.base << " " << c.over << " " << std::dec << c.alpha;
    }
}

TEST(SkinPalette, AlphaIsOpacityTimesLevelTimesStep)
{
    struct Case {
        int opacity, level;
        unsigned step, expected;
    };
    // The expected alpha is opacity * level * step / 255, cut to a whole number and held to
    // 0..255: 255 * 6 * 4 / 255 = 24.
    const std::vector<Case> cases{
        {255, 6, 4, 24},  // the client's settings with the shipped step
        {128, 6, 4, 12},  // 12.04, truncated
        {0, 6, 4, 0},       {255, 0, 4, 0},  {255, 6, 0, 0},       {1000, 6, 4, 24},  // opacity clamps to 255
        {-5, 6, 4, 0},      {255, -1, 4, 0}, {255, 255, 255, 255},                    // clamps to 255
        {255, 6, 300, 255},                                                           // step clamps to 255 too
    };
    for (const Case& c : cases) {
        // Opacity is value 0 and level is value 3; the others stay 0.
        const skin_aero aero = aero_of({c.opacity, 0, 0, c.level}, true);
        EXPECT_EQ(skin_aero_alpha(&aero, c.step), c.expected) << c.opacity << " " << c.level << " " << c.step;
    }
}

TEST(SkinPalette, TintColourComesFromTheLastThreeValuesOrTheSkin)
{
    const unsigned skin_tint = 0x2A64A8;
    const skin_aero given = aero_of({255, 0, 0, 6, 0, 0, 0, 51, 204}, true);
    EXPECT_EQ(skin_aero_color(&given, skin_tint), 0x0033CCu);
    const skin_aero none = aero_of({255, 0, 0, 6, 0, 0, 0, 0, 0}, true);
    // Three zeros mean that no colour is given, so pure black cannot be asked for this way.
    EXPECT_EQ(skin_aero_color(&none, skin_tint), skin_tint);
    const skin_aero out_of_range = aero_of({255, 0, 0, 6, 0, 0, 300, -5, 10}, true);
    // Each channel is clamped by itself: 300 to 0xFF and -5 to 0, while 10 stays 0x0A.
    EXPECT_EQ(skin_aero_color(&out_of_range, skin_tint), 0xFF000Au);
}

TEST(SkinPalette, TintTouchesOnlyItsSlotsAndOnlyWhenOn)
{
    skin_description skin{};
    // White slots under a black skin tint make any tint show as a darker value.
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) skin.colors[slot] = 0xFFFFFF;
    skin.tint_color = 0x000000;
    skin.tint_step = 4;
    skin.tint_slots = 1u << SKIN_WINDOW_BACKGROUND | 1u << SKIN_STATUS_BACKGROUND;

    unsigned palette[SKIN_COLOR_SLOT_COUNT];
    // The same values as in the run below, so the flag alone makes the difference.
    const skin_aero off = aero_of({255, 0, 0, 6, 0, 0, 0, 51, 204}, false);
    skin_make_palette(&skin, &off, palette);
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) EXPECT_EQ(palette[slot], 0xFFFFFFu) << slot;

    const skin_aero on = aero_of({255, 0, 0, 6, 0, 0, 0, 51, 204}, true);
    skin_make_palette(&skin, &on, palette);
    // 24 is the alpha for opacity 255, level 6 and step 4.
    const unsigned tinted = skin_blend(0xFFFFFF, 0x0033CC, 24);
    // Pins the result apart from skin_blend: red loses 255 * 24 / 255 = 24 and becomes 231 (0xE7),
    // green loses 19.2 and rounds to 236 (0xEC), blue loses 4.8 and rounds to 250 (0xFA).
    EXPECT_EQ(tinted, 0xE7ECFAu);
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        const bool in_tint = slot == SKIN_WINDOW_BACKGROUND || slot == SKIN_STATUS_BACKGROUND;
        EXPECT_EQ(palette[slot], in_tint ? tinted : 0xFFFFFFu) << skin_slot_name(slot);
    }

    // Without a colour of its own the tint is the skin's (black here).
    const skin_aero default_tint = aero_of({255, 0, 0, 6, 0, 0, 0, 0, 0}, true);
    skin_make_palette(&skin, &default_tint, palette);
    EXPECT_EQ(palette[SKIN_WINDOW_BACKGROUND], skin_blend(0xFFFFFF, 0x000000, 24));
}

}  // namespace
