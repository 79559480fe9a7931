/*
 * Works out one tint strength and one tint colour per palette, then blends them into the slots set
 * in the tint_slots mask, keeping no state between calls.
 */
#include "client/skin/engine/skin_palette.h"

enum { AERO_OPACITY = 0, AERO_LEVEL = 3, AERO_RED = 6, AERO_GREEN = 7, AERO_BLUE = 8 };

static unsigned clamp_byte(int value) { return value < 0 ? 0u : value > 255 ? 255u : (unsigned)value; }

unsigned skin_aero_alpha(const struct skin_aero* aero, unsigned tint_step)
{
    const unsigned opacity = clamp_byte(aero->values[AERO_OPACITY]);
    const unsigned level = clamp_byte(aero->values[AERO_LEVEL]);
    const unsigned step = tint_step > 255 ? 255u : tint_step;
    /* With each factor at most 255 the product stays below 2^24, so it cannot overflow; 255 * 6 *
       10 / 255 gives 60. */
    const unsigned alpha = opacity * level * step / 255;
    return alpha > 255 ? 255u : alpha;
}

unsigned skin_aero_color(const struct skin_aero* aero, unsigned default_tint)
{
    const unsigned red = clamp_byte(aero->values[AERO_RED]);
    const unsigned green = clamp_byte(aero->values[AERO_GREEN]);
    const unsigned blue = clamp_byte(aero->values[AERO_BLUE]);
    /* Tested after clamping, so negative values count as 0 too. */
    if ((red | green | blue) == 0) return default_tint & 0xFFFFFFu;
    return red << 16 | green << 8 | blue;
}

unsigned skin_blend(unsigned base, unsigned over, unsigned alpha)
{
    /* A larger alpha would wrap 255 - alpha below. */
    if (alpha > 255) alpha = 255;
    unsigned result = 0;
    for (unsigned shift = 0; shift <= 16; shift += 8) {
        const unsigned b = (base >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        /* Adding 127 rounds to nearest: b 200, o 0, alpha 60 gives 39127 / 255 = 153, not 152. The
           quotient never exceeds 255, so no channel spills into the next. */
        result |= ((b * (255 - alpha) + o * alpha + 127) / 255) << shift;
    }
    return result;
}

void skin_make_palette(const struct skin_description* skin, const struct skin_aero* aero,
                       unsigned palette[SKIN_COLOR_SLOT_COUNT])
{
    const unsigned alpha = aero->on ? skin_aero_alpha(aero, skin->tint_step) : 0;
    const unsigned tint = skin_aero_color(aero, skin->tint_color);
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        const unsigned base = skin->colors[slot] & 0xFFFFFFu;
        const int tinted = alpha != 0 && (skin->tint_slots & (1u << slot)) != 0;
        palette[slot] = tinted ? skin_blend(base, tint, alpha) : base;
    }
}
