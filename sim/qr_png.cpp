#include "sim/qr_png.h"

#include <openssl/evp.h>
#include <png.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace {

constexpr int quiet_zone = 4;      // modules of white around the code
constexpr int target_pixels = 210;

}  // namespace

std::string qr_png(const std::string &text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  const int modules = code->width + 2 * quiet_zone;
  const int scale = std::max(2, target_pixels / modules);
  const int side = modules * scale;

  std::vector<unsigned char> pixels(static_cast<size_t>(side) * side, 0xff);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) {
      if (!(code->data[y * code->width + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        unsigned char *row = &pixels[static_cast<size_t>((y + quiet_zone) * scale + dy) * side];
        std::fill_n(row + (x + quiet_zone) * scale, scale, 0x00);
      }
    }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    return {};
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr))
    return {};
  png.resize(size);
  return png;
}

std::string base64_text(const std::string &bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                      reinterpret_cast<const unsigned char *>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  text.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return text;
}
