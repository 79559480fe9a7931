/* The skin engine: a freestanding 32-bit Windows DLL that reads a packed skin
 * block and dresses the client's window with it, through the host module's
 * functions only (client/skin/skin_host_api.h).
 *
 * Exports (stdcall; each returns 1 on success, 0 on failure):
 *   SkinH_AttachRes(data, length, password, a, b, c)
 *       unpacks and reads the skin block (client/skin/skin_format.h) and
 *       sends its scheme, font and palette. Our skins carry no password; the
 *       password and a, b, c are accepted and not used.
 *   SkinH_AdjustAero(nine values)   sets the aero tint (skin_palette.h)
 *   SkinH_SetAero(on)               switches the tint on (non-zero) or off
 * Once a skin is attached, a call that changes the palette sends it again.
 */
#include "client/skin/engine/host_imports.h"
#include "client/skin/engine/skin_palette.h"
#include "client/skin/skin_format.h"

#define EXPORT int __stdcall

static struct skin_description attached_skin;
static int skin_attached;
static struct skin_aero aero;
static unsigned sent_palette[SKIN_COLOR_SLOT_COUNT];

static void send_palette(int even_if_unchanged)
{
    unsigned palette[SKIN_COLOR_SLOT_COUNT];
    skin_make_palette(&attached_skin, &aero, palette);
    int changed = even_if_unchanged;
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) changed |= palette[slot] != sent_palette[slot];
    if (!changed) return;
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        sent_palette[slot] = palette[slot];
        host_set_color(slot, palette[slot]);
    }
}

static unsigned read_le32(const unsigned char* bytes)
{
    return (unsigned)bytes[0] | (unsigned)bytes[1] << 8 | (unsigned)bytes[2] << 16 | (unsigned)bytes[3] << 24;
}

static int is_skin_block(const unsigned char* data, unsigned length)
{
    if (data == 0 || length <= SKIN_BLOCK_STREAM_OFFSET + SKIN_LZMA_PROPERTIES_SIZE) return 0;
    for (unsigned i = 0; i < SKIN_BLOCK_MAGIC_SIZE; ++i) {
        if (data[i] != (unsigned char)SKIN_BLOCK_MAGIC[i]) return 0;
    }
    return data[4] == SKIN_BLOCK_VERSION_0 && data[5] == SKIN_BLOCK_VERSION_1;
}

/* Unpacks and reads the description; 1 when it is a valid one. */
static int read_skin_block(const unsigned char* data, unsigned length, struct skin_description* skin)
{
    if (!is_skin_block(data, length)) return 0;
    const unsigned size = read_le32(data + SKIN_BLOCK_SIZE_OFFSET);
    if (size == 0 || size > SKIN_MAX_UNPACKED_SIZE) return 0;
    unsigned char* text = host_alloc(size);
    if (text == 0) return 0;
    const unsigned stream_length = length - SKIN_BLOCK_STREAM_OFFSET;
    const int ok = host_lzma_unpack(data + SKIN_BLOCK_STREAM_OFFSET, stream_length, text, size) == size &&
                   skin_parse_description((const char*)text, size, skin);
    host_free(text);
    return ok;
}

EXPORT SkinH_AttachRes(const unsigned char* data, unsigned length, const char* password, int a, int b, int c)
{
    (void)password, (void)a, (void)b, (void)c;
    struct skin_description skin;
    if (!read_skin_block(data, length, &skin)) return 0;
    attached_skin = skin;
    skin_attached = 1;
    host_set_scheme(attached_skin.scheme);
    host_set_font(attached_skin.font_face, attached_skin.font_size);
    send_palette(1);
    return 1;
}

EXPORT SkinH_AdjustAero(int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8)
{
    const int values[SKIN_AERO_VALUE_COUNT] = {v0, v1, v2, v3, v4, v5, v6, v7, v8};
    for (unsigned i = 0; i < SKIN_AERO_VALUE_COUNT; ++i) aero.values[i] = values[i];
    if (skin_attached) send_palette(0);
    return 1;
}

EXPORT SkinH_SetAero(int on)
{
    aero.on = on != 0;
    if (skin_attached) send_palette(0);
    return 1;
}

int __stdcall DllMain(void* instance, unsigned reason, void* reserved)
{
    (void)instance, (void)reason, (void)reserved;
    return 1;
}
