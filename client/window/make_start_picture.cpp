// Draws the client's start picture, a 200 x 200 cartoon cat face on a
// transparent background, and writes it as a PNG file (which the build then
// embeds in the client) and, when asked, an icon file of the same face drawn
// afresh at each size Windows shows a program's icon in (the Windows
// programs' icon), so that no size is a blurred scaling of another.
//
// Usage: make_start_picture OUT.png [OUT.ico]
//
// Shapes are painted back to front; each pixel is sampled 4 x 4 times so the
// edges come out smooth.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/png_encode.h"

namespace {

constexpr int side = 200;   // the start picture's, and the unit of the shapes' coordinates
constexpr int samples = 4;  // per pixel and axis at the design size; more for smaller images
constexpr int icon_sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

struct Colour {
    std::uint8_t r, g, b;
};

struct Shape {
    std::function<bool(double, double)> contains;
    Colour colour;
};

constexpr Colour fur{243, 163, 64};
constexpr Colour fur_stripe{204, 112, 32};
constexpr Colour outline{110, 62, 20};
constexpr Colour ear_inside{247, 176, 190};
constexpr Colour muzzle{255, 236, 210};
constexpr Colour eye{40, 32, 30};
constexpr Colour shine{255, 255, 255};
constexpr Colour nose{232, 110, 130};
constexpr Colour whisker{70, 50, 40};

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

double cross(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool in_triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    const double d1 = cross(ax, ay, bx, by, x, y), d2 = cross(bx, by, cx, cy, x, y), d3 = cross(cx, cy, ax, ay, x, y);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

bool near_segment(double x, double y, double ax, double ay, double bx, double by, double half_width)
{
    const double vx = bx - ax, vy = by - ay;
    double t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return dx * dx + dy * dy <= half_width * half_width;
}

// The lower half of a circle's rim: the cat's "w" mouth.
bool on_lower_arc(double x, double y, double cx, double cy, double r, double half_width)
{
    return y >= cy && std::fabs(std::hypot(x - cx, y - cy) - r) <= half_width;
}

std::vector<Shape> cat_face()
{
    std::vector<Shape> shapes;
    auto add = [&shapes](Colour colour, std::function<bool(double, double)> contains) {
        shapes.push_back({std::move(contains), colour});
    };
    // Ears, outline first so that it shows as a rim.
    for (int side_sign : {-1, 1}) {
        auto mx = [side_sign](double x) { return 100 + side_sign * (x - 100); };
        add(outline, [=](double x, double y) { return in_triangle(x, y, mx(24), 96, mx(40), 8, mx(94), 50); });
        add(fur, [=](double x, double y) { return in_triangle(x, y, mx(31), 90, mx(43), 19, mx(86), 53); });
        add(ear_inside, [=](double x, double y) { return in_triangle(x, y, mx(42), 78, mx(47), 34, mx(76), 56); });
    }
    // Head.
    add(outline, [](double x, double y) { return in_ellipse(x, y, 100, 114, 84, 72); });
    add(fur, [](double x, double y) { return in_ellipse(x, y, 100, 114, 80, 68); });
    // Forehead stripes.
    add(fur_stripe, [](double x, double y) { return near_segment(x, y, 100, 50, 100, 72, 3.5); });
    add(fur_stripe, [](double x, double y) { return near_segment(x, y, 86, 53, 89, 70, 3); });
    add(fur_stripe, [](double x, double y) { return near_segment(x, y, 114, 53, 111, 70, 3); });
    // Cheek stripes.
    for (int side_sign : {-1, 1}) {
        auto mx = [side_sign](double x) { return 100 + side_sign * (x - 100); };
        add(fur_stripe, [=](double x, double y) { return near_segment(x, y, mx(22), 104, mx(40), 108, 3); });
        add(fur_stripe, [=](double x, double y) { return near_segment(x, y, mx(22), 118, mx(38), 118, 3); });
    }
    // Muzzle.
    add(muzzle,
        [](double x, double y) { return in_ellipse(x, y, 86, 142, 20, 16) || in_ellipse(x, y, 114, 142, 20, 16); });
    // Eyes with a highlight each.
    for (double cx : {70.0, 130.0}) {
        add(eye, [=](double x, double y) { return in_ellipse(x, y, cx, 106, 12, 16); });
        add(shine, [=](double x, double y) { return in_ellipse(x, y, cx - 4, 100, 4, 5); });
    }
    // Nose and mouth.
    add(nose, [](double x, double y) { return in_triangle(x, y, 90, 128, 110, 128, 100, 139); });
    add(outline, [](double x, double y) { return near_segment(x, y, 100, 138, 100, 144, 1.4); });
    add(outline,
        [](double x, double y) { return on_lower_arc(x, y, 92, 144, 8, 1.4) || on_lower_arc(x, y, 108, 144, 8, 1.4); });
    // Whiskers, reaching past the head onto the transparent background.
    for (int side_sign : {-1, 1}) {
        auto mx = [side_sign](double x) { return 100 + side_sign * (x - 100); };
        add(whisker, [=](double x, double y) { return near_segment(x, y, mx(66), 134, mx(6), 122, 1.2); });
        add(whisker, [=](double x, double y) { return near_segment(x, y, mx(66), 142, mx(4), 144, 1.2); });
        add(whisker, [=](double x, double y) { return near_segment(x, y, mx(66), 150, mx(8), 166, 1.2); });
    }
    return shapes;
}

// The face on a square of `size` pixels: the shapes' coordinates scaled by size / 200.
std::vector<std::uint8_t> draw(int size)
{
    const auto shapes = cat_face();
    const double scale = static_cast<double>(side) / size;
    const int per_axis = samples * static_cast<int>(std::ceil(scale));  // at least 4 samples per design pixel
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;  // summed over the opaque samples
            for (int sy = 0; sy < per_axis; ++sy)
                for (int sx = 0; sx < per_axis; ++sx) {
                    const double x = (px + (sx + 0.5) / per_axis) * scale;
                    const double y = (py + (sy + 0.5) / per_axis) * scale;
                    const Shape* top = nullptr;
                    for (const auto& shape : shapes)
                        if (shape.contains(x, y)) top = &shape;
                    if (!top) continue;
                    r += top->colour.r, g += top->colour.g, b += top->colour.b, covered += 1;
                }
            if (covered == 0) continue;
            auto* pixel = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            pixel[0] = static_cast<std::uint8_t>(std::lround(r / covered));
            pixel[1] = static_cast<std::uint8_t>(std::lround(g / covered));
            pixel[2] = static_cast<std::uint8_t>(std::lround(b / covered));
            pixel[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (per_axis * per_axis)));
        }
    return rgba;
}

// An icon file whose images are stored as PNG, which icon readers take since
// Windows Vista: a 6-byte header, a 16-byte directory entry for each image,
// then the PNGs in the same order. A size of 256 is written as 0.
Bytes icon_file(const std::vector<std::pair<int, Bytes>>& images)
{
    Bytes icon;
    auto put16 = [&icon](unsigned value) {
        for (int shift = 0; shift < 16; shift += 8) icon.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    auto put32 = [&icon](std::size_t value) {
        for (int shift = 0; shift < 32; shift += 8) icon.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    put16(0);  // reserved
    put16(1);  // an icon, not a cursor
    put16(static_cast<unsigned>(images.size()));
    std::size_t image_offset = 6 + 16 * images.size();
    for (const auto& [size, png] : images) {
        icon.push_back(static_cast<std::uint8_t>(size));  // 256 wraps to 0, as the format wants
        icon.push_back(static_cast<std::uint8_t>(size));
        icon.push_back(0);  // not a palette image
        icon.push_back(0);
        put16(1);   // colour planes
        put16(32);  // bits per pixel
        put32(png.size());
        put32(image_offset);
        image_offset += png.size();
    }
    for (const auto& image : images) icon.insert(icon.end(), image.second.begin(), image.second.end());
    return icon;
}

bool write_file(const char* path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "make_start_picture: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.png [OUT.ico]\n", argv[0]);
        return 2;
    }
    const Bytes png = encode_png_rgba(RgbaImage{side, side, draw(side)});
    if (png.empty()) {
        std::fprintf(stderr, "make_start_picture: PNG encoding failed\n");
        return 1;
    }
    if (!write_file(argv[1], png)) return 1;
    if (argc == 2) return 0;
    std::vector<std::pair<int, Bytes>> images;
    for (int size : icon_sizes) {
        images.emplace_back(size, encode_png_rgba(RgbaImage{size, size, draw(size)}));
        if (images.back().second.empty()) {
            std::fprintf(stderr, "make_start_picture: PNG encoding failed at %d pixels\n", size);
            return 1;
        }
    }
    return write_file(argv[2], icon_file(images)) ? 0 : 1;
}
