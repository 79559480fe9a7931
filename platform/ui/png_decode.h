#pragma once
// PNG bytes to RGBA pixels for the picture box, and whole-pixel fitting so that
// QR codes stay sharp (and scannable) on screen.

#include <cstdint>
#include <vector>

#include "platform/base/bytes.h"

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom, not premultiplied

    bool empty() const { return width == 0 || height == 0; }
};

// Larger pictures are refused before any pixel memory is taken: a hostile
// header can claim billions of pixels.
inline constexpr int max_picture_side = 4096;

// Empty image for empty, truncated or otherwise undecodable bytes, and for a
// picture wider or higher than max_picture_side.
RgbaImage decode_png_rgba(const Bytes& png);

// Scales by a whole factor to the largest size that fits width x height:
// enlarges by repeating pixels, shrinks by keeping every n-th pixel. Keeps the
// aspect. Empty when the image or the box is empty.
RgbaImage fit_whole_pixels(const RgbaImage& image, int width, int height);
