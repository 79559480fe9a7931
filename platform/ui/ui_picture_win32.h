#pragma once
// The picture box of a Win32 form: a PNG shown at a whole-pixel scale, centred
// on the window's background (transparent parts let it through), a caption
// along its bottom, and the covered look. Used inside platform/ui only.

#include <string_view>

#include "platform/base/bytes.h"
#include "platform/ui/ui_win32.h"

// A child window of `parent`, in parent pixels.
HWND ui_create_picture_box(HWND parent, const RECT& place, int id);
// Empty or undecodable bytes leave the box without a picture. A new picture
// comes plain: without caption, not covered. True when a picture shows.
bool ui_picture_set(HWND box, const Bytes& png);
// GBK; empty removes the caption, and the picture fits the whole box again.
void ui_picture_set_caption(HWND box, std::string_view text);
void ui_picture_set_covered(HWND box, bool covered);
