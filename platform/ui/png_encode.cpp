/*
 * Encodes in two passes over the same description and pixels: one to learn the size, one to write
 * into a buffer of that size.
 */
#include "platform/ui/png_encode.h"

#include <png.h>

Bytes encode_png_rgba(const RgbaImage& image)
{
    if (image.empty()) return {};
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    description.format = PNG_FORMAT_RGBA;
    // The first call only measures; the write-to-memory calls free their state themselves.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&description, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return {};
    // The measured size is the capacity the second call may fill; that call then stores the length
    // actually written in size.
    Bytes png(size);
    if (!png_image_write_to_memory(&description, png.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
    png.resize(size);
    return png;
}
