// The picture box's PNG decode and whole-pixel fitting. A decoded image has
// its stated size and pixel count within the side limit; a fitted one fits the
// box it was fitted to.
//
// Flags: bit 0 set every chunk's CRC right before decoding, so that mutations
// reach past libpng's checksum test. Then two bytes of box size (width and
// height, 1 to 256 each), then the PNG bytes.

#include <zlib.h>

#include "fuzz/fuzz_input.h"
#include "platform/ui/png_decode.h"

namespace {

std::uint32_t read_be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Rewrites the CRC of each whole chunk after the 8-byte signature.
void fix_chunk_crcs(std::vector<std::uint8_t>& png)
{
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = read_be32(&png[at]);
        if (length > png.size() - at - 12) break;
        const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
        std::uint8_t* out = &png[at + 8 + length];
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const int box_width = data[1] + 1;
    const int box_height = data[2] + 1;
    Bytes png(data + 3, data + size);
    if (data[0] & 1) fix_chunk_crcs(png);

    const RgbaImage image = decode_png_rgba(png);
    if (image.empty()) return 0;
    fuzz::check(image.width <= max_picture_side && image.height <= max_picture_side, "picture beyond the side limit");
    fuzz::check(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4,
                "pixel count differs from the size");

    const RgbaImage fitted = fit_whole_pixels(image, box_width, box_height);
    fuzz::check(fitted.width <= box_width && fitted.height <= box_height, "fitted picture larger than its box");
    fuzz::check(fitted.pixels.size() == static_cast<std::size_t>(fitted.width) * fitted.height * 4,
                "fitted pixel count differs from the size");
    return 0;
}
