/*
 * Turns PNG bytes into RGBA pixels in two steps, header first and pixels after the size check, and
 * scales pictures by a whole factor through nearest-pixel copying. Failures in either part come
 * back as an empty image.
 */
#include "platform/ui/png_decode.h"

#include <png.h>

#include <algorithm>

namespace {

// libpng's reading state of one image, freed on every way out (freeing it again
// after the library has freed it is harmless).
struct PngReading {
    png_image image{};
    PngReading() = default;
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;
    ~PngReading() { png_image_free(&image); }
};

}  // namespace

RgbaImage decode_png_rgba(const Bytes& png)
{
    if (png.empty()) return {};
    PngReading reading;
    png_image& image = reading.image;
    image.version = PNG_IMAGE_VERSION;
    // Reads the signature and header only; errors come back as 0, never as a jump out of here.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    if (image.width == 0 || image.height == 0 || image.width > max_picture_side || image.height > max_picture_side) {
        return {};
    }
    // Set between the two reads: the library converts to this format, and PNG_IMAGE_SIZE below
    // depends on it.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) return {};
    return result;
}

RgbaImage fit_whole_pixels(const RgbaImage& image, int width, int height)
{
    if (image.empty() || width <= 0 || height <= 0) return {};
    int grow = 1, shrink = 1;
    if (image.width <= width && image.height <= height) {
        // The tighter side decides: 29x29 in 200x150 gives min(6, 5) = 5, so 145x145.
        grow = std::min(width / image.width, height / image.height);
    } else {
        // Rounded up so that both sides fit: 500x300 in 200x200 gives max(3, 2) = 3, so 166x100.
        shrink = std::max((image.width + width - 1) / width, (image.height + height - 1) / height);
    }
    RgbaImage fitted;
    fitted.width = image.width * grow / shrink;
    fitted.height = image.height * grow / shrink;
    // Shrinking can round a thin side down to nothing: 1000x2 in 100x100 has factor 10 and height
    // 0.
    if (fitted.empty()) return {};
    fitted.pixels.resize(static_cast<std::size_t>(fitted.width) * fitted.height * 4);
    for (int y = 0; y < fitted.height; ++y) {
        // One of the factors is 1: growing by 5 reads row 0 for rows 0 to 4, shrinking by 3 reads
        // rows 0, 3, 6.
        const int source_y = y * shrink / grow;
        for (int x = 0; x < fitted.width; ++x) {
            const int source_x = x * shrink / grow;
            const auto* from = &image.pixels[(static_cast<std::size_t>(source_y) * image.width + source_x) * 4];
            std::copy(from, from + 4, &fitted.pixels[(static_cast<std::size_t>(y) * fitted.width + x) * 4]);
        }
    }
    return fitted;
}
