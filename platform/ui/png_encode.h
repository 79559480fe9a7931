#pragma once
// RGBA pixels to PNG bytes, for pictures drawn by the build's own tools.

#include "platform/base/bytes.h"
#include "platform/ui/png_decode.h"

// Empty when the image is empty or the encoder fails.
Bytes encode_png_rgba(const RgbaImage& image);
