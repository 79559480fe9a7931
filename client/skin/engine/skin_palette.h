/* The palette the engine sends to the host: the description's colours, with
 * the aero tint blended into the slots the description names.
 *
 * The nine SkinH_AdjustAero values, in order:
 *   0  opacity, 0..255: how much of the tint's strength applies
 *   1  reserved
 *   2  reserved
 *   3  level, 0..255: the tint's strength in steps of the description's tint.step
 *   4  reserved
 *   5  reserved
 *   6  red   \
 *   7  green  > the tint colour, each 0..255; all three 0 means the
 *   8  blue  /  description's own tint.color
 * Values out of range are clamped. The tint's alpha is
 *   opacity * level * tint.step / 255, at most 255,
 * and a tinted slot becomes base + (tint - base) * alpha / 255, channel by
 * channel, rounded.
 */
#ifndef MARVOLI_SKIN_ENGINE_SKIN_PALETTE_H
#define MARVOLI_SKIN_ENGINE_SKIN_PALETTE_H

#include "client/skin/engine/skin_description.h"

#define SKIN_AERO_VALUE_COUNT 9

struct skin_aero {
    int values[SKIN_AERO_VALUE_COUNT]; /* the latest SkinH_AdjustAero arguments */
    int on;                            /* SkinH_SetAero */
};

/* The tint's alpha, 0..255, for a description's tint step. */
unsigned skin_aero_alpha(const struct skin_aero* aero, unsigned tint_step);

/* The tint colour, 0x00RRGGBB. */
unsigned skin_aero_color(const struct skin_aero* aero, unsigned default_tint);

/* over laid on base with alpha/255 coverage, channel by channel. */
unsigned skin_blend(unsigned base, unsigned over, unsigned alpha);

/* Every slot's colour: tinted when the aero effect is on. */
void skin_make_palette(const struct skin_description* skin, const struct skin_aero* aero,
                       unsigned palette[SKIN_COLOR_SLOT_COUNT]);

#endif
