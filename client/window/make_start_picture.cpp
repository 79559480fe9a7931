// Draws the client's start picture, a 200 x 200 cartoon cat face on a
// transparent background, and writes it as a PNG file (which the build then
// embeds in the client) and, when asked, as an icon file holding the same PNG
// (the Windows program's icon).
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
#include <vector>

#include "platform/ui/png_encode.h"

namespace {

constexpr int side = 200;
constexpr int samples = 4;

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

std::vector<std::uint8_t> draw()
{
    const auto shapes = cat_face();
    std::vector<std::uint8_t> rgba(side * side * 4, 0);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;  // summed over the opaque samples
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = px + (sx + 0.5) / samples, y = py + (sy + 0.5) / samples;
                    const Shape* top = nullptr;
                    for (const auto& shape : shapes)
                        if (shape.contains(x, y)) top = &shape;
                    if (!top) continue;
                    r += top->colour.r, g += top->colour.g, b += top->colour.b, covered += 1;
                }
            if (covered == 0) continue;
            auto* pixel = &rgba[(py * side + px) * 4];
            pixel[0] = static_cast<std::uint8_t>(std::lround(r / covered));
            pixel[1] = static_cast<std::uint8_t>(std::lround(g / covered));
            pixel[2] = static_cast<std::uint8_t>(std::lround(b / covered));
            pixel[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (samples * samples)));
        }
    return rgba;
}

// An icon file of one image stored as PNG, which icon readers take since
// Windows Vista: a 6-byte header, one 16-byte directory entry, then the PNG.
Bytes icon_file(const Bytes& png)
{
    Bytes icon;
    auto put16 = [&icon](unsigned value) {
        for (int shift = 0; shift < 16; shift += 8) icon.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    auto put32 = [&icon](std::size_t value) {
        for (int shift = 0; shift < 32; shift += 8) icon.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    constexpr std::size_t image_offset = 6 + 16;
    put16(0);  // reserved
    put16(1);  // an icon, not a cursor
    put16(1);  // one image
    icon.push_back(static_cast<std::uint8_t>(side));
    icon.push_back(static_cast<std::uint8_t>(side));
    icon.push_back(0);  // not a palette image
    icon.push_back(0);
    put16(1);   // colour planes
    put16(32);  // bits per pixel
    put32(png.size());
    put32(image_offset);
    icon.insert(icon.end(), png.begin(), png.end());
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
    const Bytes png = encode_png_rgba(RgbaImage{side, side, draw()});
    if (png.empty()) {
        std::fprintf(stderr, "make_start_picture: PNG encoding failed\n");
        return 1;
    }
    if (!write_file(argv[1], png)) return 1;
    if (argc == 3 && !write_file(argv[2], icon_file(png))) return 1;
    return 0;
}
