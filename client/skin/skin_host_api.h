/* The host module through which the skin engine reaches the window.
 *
 * The skin engine (client/skin/engine/) is a Windows DLL (32-bit, run on the
 * emulated CPU or natively; 64-bit in the x86-64 Windows build) that touches
 * nothing of the host by itself: it imports the functions below, by name, from
 * a module named SKIN_HOST_MODULE_NAME that the client registers on the module
 * machine before it loads the engine. The list is
 * also client/skin/engine/marvoli_host.def, from which the engine's
 * import library is made; the two must agree.
 *
 * In 32-bit code every function is stdcall: its arguments are 32-bit words,
 * pushed right to left, popped by the callee (ret 4 * words); the result is
 * EAX. 64-bit code calls them with the x64 convention, an address then being
 * 64 bits and every other argument 32. "Address" means an address in the
 * memory the engine runs in; texts are NUL-ended.
 *
 *   function          words  arguments, in order               result
 *   host_alloc        1      size in bytes                     address of a zero-filled block
 *                                                              of that size, 0 when none
 *   host_free         1      address from host_alloc, or 0     0
 *   host_lzma_unpack  4      src, src_len, dst, dst_len        dst_len on success, else 0
 *   host_set_scheme   1      address of the scheme name        0
 *   host_set_font     2      address of the face name, size    0
 *   host_set_color    2      slot (enum below), colour         0
 *
 * host_lzma_unpack: src holds an LZMA1 stream (its 5-byte properties header,
 *   then the compressed data, with or without an end marker; no size field);
 *   it decodes exactly dst_len bytes into dst. A bad header, corrupt data, or
 *   a stream that ends before dst_len bytes gives 0 (dst may then hold part of
 *   the output).
 * host_set_scheme: an ASCII name of the toolkit's drawing scheme ("gleam",
 *   "gtk+", "plastic", "none").
 * host_set_font: the face name in UTF-8 and the text size in pixels; it is
 *   the face for every control's text.
 * host_set_color: colour is 0x00RRGGBB. The engine sends the whole palette,
 *   every slot once, at attach and whenever its aero tint changes the
 *   palette; the host may repaint after the last slot.
 */
#ifndef MARVOLI_CLIENT_SKIN_HOST_API_H
#define MARVOLI_CLIENT_SKIN_HOST_API_H

#define SKIN_HOST_MODULE_NAME "marvoli_host.dll"

/* Where each palette colour goes in the window. */
enum skin_color_slot {
    SKIN_WINDOW_BACKGROUND = 0, /* window and page ground, under labels and radio buttons */
    SKIN_WINDOW_TEXT = 1,       /* labels, radio buttons */
    SKIN_BUTTON_FACE = 2,       /* every push button, and the left-hand page buttons */
    SKIN_BUTTON_TEXT = 3,
    SKIN_SELECTED_BUTTON_FACE = 4, /* the left-hand button of the page on show */
    SKIN_SELECTED_BUTTON_TEXT = 5,
    SKIN_EDIT_BACKGROUND = 6, /* single- and multi-line edit boxes, drop-down lists */
    SKIN_EDIT_TEXT = 7,
    SKIN_SELECTION = 8,          /* ground of selected text and of the highlighted list item */
    SKIN_ACCENT = 9,             /* radio dots, the text cursor, focus marks */
    SKIN_FRAME = 10,             /* group box frame, edit box borders */
    SKIN_STATUS_BACKGROUND = 11, /* the status bar */
    SKIN_STATUS_TEXT = 12,
    SKIN_COLOR_SLOT_COUNT = 13
};

#endif
