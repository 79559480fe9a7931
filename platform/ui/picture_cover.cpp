#include "platform/ui/picture_cover.h"

#include <algorithm>
#include <cstdint>

namespace {

// Mean over a window of 2 * radius + 1 samples along one line, by running
// sums; samples beyond the ends repeat the end ones.
void blur_line(const float* in, float* out, int count, int stride, int radius)
{
    auto at = [&](int i) { return in[static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * stride]; };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    const float width = static_cast<float>(2 * radius + 1);
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::ptrdiff_t>(i) * stride] = sum / width;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

void blur(std::vector<float>& plane, int width, int height, int radius)
{
    std::vector<float> pass(plane.size());
    for (int y = 0; y < height; ++y) blur_line(&plane[y * width], &pass[y * width], width, 1, radius);
    for (int x = 0; x < width; ++x) blur_line(&pass[x], &plane[x], height, width, radius);
}

}  // namespace

RgbaImage covered_picture(const RgbaImage& picture)
{
    if (picture.empty()) return {};
    const int width = picture.width, height = picture.height;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // Grey weighted by coverage, so that transparent pixels add no colour of their own.
    std::vector<float> grey(count), alpha(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &picture.pixels[i * 4];
        alpha[i] = p[3] / 255.0f;
        grey[i] = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) * alpha[i];
    }
    // Wide enough to wash out the cells of any code that fills the picture.
    const int radius = std::max(2, std::max(width, height) / 10);
    blur(grey, width, height, radius);
    blur(alpha, width, height, radius);

    constexpr float faded = 0.4f;  // what is left of the coverage
    RgbaImage covered{width, height, std::vector<std::uint8_t>(count * 4)};
    for (std::size_t i = 0; i < count; ++i) {
        const float level = alpha[i] > 0 ? std::clamp(grey[i] / alpha[i], 0.0f, 255.0f) : 0.0f;
        std::uint8_t* p = &covered.pixels[i * 4];
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(level + 0.5f);
        p[3] = static_cast<std::uint8_t>(std::clamp(alpha[i] * faded * 255.0f + 0.5f, 0.0f, 255.0f));
    }
    return covered;
}
