#pragma once
// The picture 图片框1 shows from start until a QR code replaces it: PNG bytes
// drawn at build time by client/window/make_start_picture.cpp.

#include <span>

std::span<const unsigned char> start_picture_png();
