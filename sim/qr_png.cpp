#include "sim/qr_png.h"

#include <png.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace {

constexpr int quiet_zone = 4;  // modules of white around the code
constexpr int target_pixels = 210;

}  // namespace

namespace {

void append_to_string(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void no_flush(png_structp) {}

// Writes packed 1-bit rows as a grey PNG. Only plain data lives in this frame,
// since libpng reports errors with longjmp.
bool write_bilevel_png(std::string& out, png_uint_32 side, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, append_to_string, no_flush);
    png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Trying every row filter costs more than it saves on a two-colour image.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string qr_png(const std::string& text)
{
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                         &QRcode_free);
    if (!code) return {};
    const int modules = code->width + 2 * quiet_zone;
    const int scale = std::max(2, target_pixels / modules);
    const int side = modules * scale;
    const size_t stride = (static_cast<size_t>(side) + 7) / 8;

    // 1 bits are white; a dark module clears its scale x scale block.
    std::vector<unsigned char> pixels(stride * side, 0xff);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            if (!(code->data[y * code->width + x] & 1)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                unsigned char* row = &pixels[static_cast<size_t>((y + quiet_zone) * scale + dy) * stride];
                for (int dx = 0; dx < scale; ++dx) {
                    const int column = (x + quiet_zone) * scale + dx;
                    row[column / 8] &= static_cast<unsigned char>(~(0x80 >> (column % 8)));
                }
            }
        }
    std::vector<png_bytep> rows(side);
    for (int y = 0; y < side; ++y) rows[y] = &pixels[static_cast<size_t>(y) * stride];

    std::string png;
    png.reserve(1024);
    if (!write_bilevel_png(png, static_cast<png_uint_32>(side), rows.data())) return {};
    return png;
}
