/* A skin description, the text of a .skin file, read into the values the
 * engine applies. Plain C without a C library, so that the engine DLL and the
 * host's tests compile the same code.
 *
 * The text is lines of "key = value"; blank lines and lines starting with '#'
 * are skipped, and a line may end in CR LF. Keys:
 *   name                    free text for people, not used
 *   scheme                  the toolkit's drawing scheme: letters, digits, '+'
 *   font.face, font.size    face name (UTF-8), size in pixels 6..72
 *   color.<slot>            #RRGGBB for each slot of enum skin_color_slot
 *   tint.color              #RRGGBB, the aero tint when the caller gives none
 *   tint.step               0..255, the tint's strength for each aero level
 *   tint.slots              the slots the tint colours, separated by spaces
 * Every key but name must be present, once; anything else is refused.
 */
#ifndef MARVOLI_SKIN_ENGINE_SKIN_DESCRIPTION_H
#define MARVOLI_SKIN_ENGINE_SKIN_DESCRIPTION_H

#include "client/skin/skin_host_api.h"

#define SKIN_SCHEME_CAPACITY 16
#define SKIN_FACE_CAPACITY 64

struct skin_description {
    unsigned colors[SKIN_COLOR_SLOT_COUNT]; /* 0x00RRGGBB */
    char scheme[SKIN_SCHEME_CAPACITY];
    char font_face[SKIN_FACE_CAPACITY];
    unsigned font_size;
    unsigned tint_color;
    unsigned tint_step;
    unsigned tint_slots; /* bit (1 << slot) for each slot the tint colours */
};

/* The name of a colour slot as the description writes it ("window_background"). */
const char* skin_slot_name(unsigned slot);

/* Reads length bytes of text into out. Returns 1 when the text is a complete,
 * valid description, 0 otherwise (out is then unspecified). */
int skin_parse_description(const char* text, unsigned length, struct skin_description* out);

#endif
