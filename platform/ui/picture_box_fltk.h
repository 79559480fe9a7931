#pragma once
// A picture box: shows a PNG picture at a whole-pixel scale, centred, on the
// window's background; transparent parts let the background through. A caption
// may run along its bottom, and the picture may be covered (see picture_cover.h).

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/ui/png_decode.h"

class UiPictureBox : public Fl_Widget {
public:
    UiPictureBox(int x, int y, int w, int h);

    // Empty or undecodable bytes leave the box without a picture. A new picture
    // comes plain: without caption, not covered. True when a picture shows.
    bool set_picture(const Bytes& png);
    bool has_picture() const { return image_ != nullptr; }

    // One line of text (UTF-8) centred in a band along the bottom; the picture
    // then fits in the space above the band. Empty removes the caption.
    void set_caption(std::string_view utf8);
    const std::string& caption() const { return caption_; }
    void set_covered(bool covered);
    bool covered() const { return covered_; }

protected:
    void draw() override;

private:
    int caption_band() const { return caption_.empty() ? 0 : caption_band_; }
    void fit();  // the picture into the space above the caption band

    Bytes png_;
    std::string caption_;
    int caption_band_ = 0;
    bool covered_ = false;
    RgbaImage pixels_;  // the fitted picture; the image below points into it
    std::unique_ptr<Fl_RGB_Image> image_;
    RgbaImage covered_pixels_;
    std::unique_ptr<Fl_RGB_Image> covered_image_;
};
