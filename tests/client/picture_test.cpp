// PNG decoding and fitting for the picture box, the picture box itself with
// hostile input, the start picture, and the GBK/UTF-8 boundary of the ui layer.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>

#include "client/window/start_picture.h"
#include "platform/ui/picture_box_fltk.h"
#include "platform/ui/png_decode.h"
#include "platform/ui/ui_text.h"

namespace {

Bytes start_picture()
{
    const auto bytes = start_picture_png();
    return Bytes(bytes.begin(), bytes.end());
}

// Encodes in two passes: the call with a null buffer only reports the size needed, the second
// writes into a buffer of that size. A row stride of 0 tells libpng that the rows are packed
// without padding, so rgba must hold width * height * 4 bytes.
Bytes encode_rgba(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes png(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));
    // The second call sets size to the bytes actually written, so any spare tail is cut off.
    png.resize(size);
    return png;
}

// A valid 1 x 1 PNG whose header is rewritten to claim width x height (with a correct CRC).
Bytes png_claiming(std::uint32_t width, std::uint32_t height)
{
    Bytes png = encode_rgba(1, 1, {10, 20, 30, 255});
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ... CRC after 13 data bytes.
    auto put32 = [&png](std::size_t at, std::uint32_t value) {
        // PNG stores integers with the high byte first: 4097 (0x1001) becomes 00 00 10 01.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    // The CRC covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is stored
    // right after them at 29. It must come after both size changes, or the header would be refused
    // for its checksum and not for its size.
    put32(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

TEST(StartPicture, IsA200SquareCatOnTransparentBackground)
{
    const RgbaImage image = decode_png_rgba(start_picture());
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 200);
    // Four bytes per pixel in rows of 200, with alpha last.
    auto alpha = [&image](int x, int y) { return image.pixels[(y * 200 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(199, 199), 0);
    EXPECT_EQ(alpha(100, 112), 255);  // middle of the face
    int opaque = 0, clear = 0;
    // Partly transparent edge pixels count as neither; each of the two kinds must cover more than
    // 10000 of the 40000 pixels.
    for (int i = 0; i < 200 * 200; ++i) {
        opaque += image.pixels[i * 4 + 3] == 255;
        clear += image.pixels[i * 4 + 3] == 0;
    }
    EXPECT_GT(opaque, 200 * 200 / 4);
    EXPECT_GT(clear, 200 * 200 / 4);
}

TEST(PngDecode, RefusesBadInput)
{
    const Bytes good = start_picture();
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes noise(4096);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    Bytes signature_then_noise = noise;
    // With the real 8-byte signature in front, the noise has to be refused by what follows it.
    std::copy(good.begin(), good.begin() + 8, signature_then_noise.begin());

    // Cutting at 20 bytes ends the data right after the width field, before the height.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"empty", {}},
        {"random bytes", noise},
        {"signature then random bytes", signature_then_noise},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 20)},
        {"truncated in the pixel data", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"10000 x 10000 header", png_claiming(10000, 10000)},
        {"4097 x 1 header", png_claiming(4097, 1)},
        {"1 x 4294967295 header", png_claiming(1, 0xFFFFFFFFu)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_TRUE(decode_png_rgba(bytes).empty()) << name;
}

TEST(PngDecode, AcceptsTheLargestAllowedSide)
{
    // One row of max_picture_side pixels, the longest side that must still decode; one row keeps
    // the test image small.
    std::vector<std::uint8_t> row(max_picture_side * 4, 200);
    const RgbaImage image = decode_png_rgba(encode_rgba(max_picture_side, 1, row));
    EXPECT_EQ(image.width, max_picture_side);
    EXPECT_EQ(image.height, 1);
}

TEST(FitWholePixels, ScalesByWholeFactorsCentredInTheBoxKeepingAspect)
{
    struct Case {
        int width, height, box_w, box_h, fitted_w, fitted_h;
    };
    // For 21 x 21, 220 / 21 and 230 / 21 both round down to 10, giving 210 x 210. For 1000 x 10, a
    // step of 4 would leave 250 pixels, too wide for 220, so the step is 5 and gives 200 x 2.
    const Case cases[] = {
        {200, 200, 220, 230, 200, 200},  // start picture: as is
        {21, 21, 220, 230, 210, 210},    // small QR code: x10
        {100, 50, 220, 230, 200, 100},   // x2, aspect kept
        {430, 430, 220, 230, 215, 215},  // large QR code: every 2nd pixel
        {1000, 10, 220, 230, 200, 2},    // every 5th pixel
    };
    for (const auto& c : cases) {
        RgbaImage image{c.width, c.height, std::vector<std::uint8_t>(c.width * c.height * 4)};
        for (int i = 0; i < c.width * c.height; ++i) image.pixels[i * 4] = static_cast<std::uint8_t>(i % 2);
        const RgbaImage fitted = fit_whole_pixels(image, c.box_w, c.box_h);
        EXPECT_EQ(fitted.width, c.fitted_w) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.height, c.fitted_h) << c.width << "x" << c.height;
    }

    // Enlarging repeats each source pixel into a solid block: module edges stay sharp.
    RgbaImage checker{2, 1, {255, 255, 255, 255, 0, 0, 0, 255}};
    // The width limits the factor: 220 / 2 is 110, while the height would allow 230. The white
    // pixel thus fills columns 0 to 109 and the black one 110 to 219, and the checks below read
    // both ends of each block in row 50.
    const RgbaImage big = fit_whole_pixels(checker, 220, 230);
    ASSERT_EQ(big.width, 220);
    ASSERT_EQ(big.height, 110);
    for (int x : {0, 109}) EXPECT_EQ(big.pixels[(50 * 220 + x) * 4], 255) << x;
    for (int x : {110, 219}) EXPECT_EQ(big.pixels[(50 * 220 + x) * 4], 0) << x;

    // An empty picture and a box without width both give an empty result.
    EXPECT_TRUE(fit_whole_pixels(RgbaImage{}, 220, 230).empty());
    EXPECT_TRUE(fit_whole_pixels(checker, 0, 230).empty());
}

TEST(PictureBox, BadBytesLeaveItWithoutPicture)
{
    UiPictureBox box(0, 0, 220, 230);
    EXPECT_TRUE(box.set_picture(start_picture()));
    EXPECT_TRUE(box.has_picture());
    // A refused picture also removes the one shown before. A good picture is set again ahead of
    // the empty input, so that the second refusal has something to clear too.
    EXPECT_FALSE(box.set_picture(png_claiming(10000, 10000)));
    EXPECT_FALSE(box.has_picture());
    EXPECT_TRUE(box.set_picture(start_picture()));
    EXPECT_FALSE(box.set_picture({}));
    EXPECT_FALSE(box.has_picture());
}

TEST(UiText, ConvertsAtTheBoundaryAndKeepsLineBreaks)
{
    const std::string gbk = "\r\n* 熊猫清粉 与 星星清粉卡密相通\r\n";
    const std::string utf8 = to_ui_text(gbk);
    // The UI side holds UTF-8 with bare LF, the program side GBK with CR LF; converting back must
    // restore the exact bytes. The cast is needed where u8 literals have type char8_t.
    EXPECT_EQ(utf8, reinterpret_cast<const char*>(u8"\n* 熊猫清粉 与 星星清粉卡密相通\n"));
    EXPECT_EQ(from_ui_text(utf8), gbk);
    EXPECT_EQ(to_ui_text(""), "");
}

}  // namespace
