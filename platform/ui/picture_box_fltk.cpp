#include "platform/ui/picture_box_fltk.h"

#include <FL/fl_draw.H>

#include "platform/ui/picture_cover.h"

namespace {

std::unique_ptr<Fl_RGB_Image> image_over(RgbaImage& pixels)
{
    if (pixels.empty()) return nullptr;
    return std::make_unique<Fl_RGB_Image>(pixels.pixels.data(), pixels.width, pixels.height, 4);
}

}  // namespace

UiPictureBox::UiPictureBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_FLAT_BOX); }

bool UiPictureBox::set_picture(const Bytes& png)
{
    png_ = png;
    caption_.clear();
    covered_ = false;
    fit();
    return has_picture();
}

void UiPictureBox::fit()
{
    // The images do not copy their pixels: drop them before the buffers they point into.
    image_.reset();
    covered_image_.reset();
    covered_pixels_ = {};
    pixels_ = fit_whole_pixels(decode_png_rgba(png_), w(), h() - caption_band());
    image_ = image_over(pixels_);
    if (covered_) {
        covered_pixels_ = covered_picture(pixels_);
        covered_image_ = image_over(covered_pixels_);
    }
    redraw();
}

void UiPictureBox::set_caption(std::string_view utf8)
{
    const bool band_changes = caption_.empty() != utf8.empty();
    caption_ = utf8;
    if (!band_changes) return redraw();
    caption_band_ = FL_NORMAL_SIZE + 6;
    fit();
}

void UiPictureBox::set_covered(bool covered)
{
    if (covered == covered_) return;
    covered_ = covered;
    covered_image_.reset();
    covered_pixels_ = covered ? covered_picture(pixels_) : RgbaImage{};
    covered_image_ = image_over(covered_pixels_);
    redraw();
}

void UiPictureBox::draw()
{
    draw_box();
    const int picture_height = h() - caption_band();
    fl_push_clip(x(), y(), w(), h());
    if (Fl_RGB_Image* image = covered_ ? covered_image_.get() : image_.get())
        image->draw(x() + (w() - image->w()) / 2, y() + (picture_height - image->h()) / 2);
    if (!caption_.empty()) {
        fl_font(labelfont(), FL_NORMAL_SIZE);
        fl_color(labelcolor());
        fl_draw(caption_.c_str(), x(), y() + picture_height, w(), caption_band(), FL_ALIGN_CENTER | FL_ALIGN_CLIP);
    }
    fl_pop_clip();
}
