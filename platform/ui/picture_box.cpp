#include "platform/ui/picture_box.h"

#include <FL/fl_draw.H>

UiPictureBox::UiPictureBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h)
{
    box(FL_FLAT_BOX);
}

bool UiPictureBox::set_picture(const Bytes& png)
{
    // The image does not copy its pixels: drop it before the buffer it points into.
    image_.reset();
    pixels_ = fit_whole_pixels(decode_png_rgba(png), w(), h());
    if (!pixels_.empty())
        image_ = std::make_unique<Fl_RGB_Image>(pixels_.pixels.data(), pixels_.width, pixels_.height, 4);
    redraw();
    return has_picture();
}

void UiPictureBox::draw()
{
    draw_box();
    if (!image_) return;
    fl_push_clip(x(), y(), w(), h());
    image_->draw(x() + (w() - pixels_.width) / 2, y() + (h() - pixels_.height) / 2);
    fl_pop_clip();
}
