#pragma once
// A picture box: shows a PNG picture at a whole-pixel scale, centred, on the
// window's background; transparent parts let the background through.

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>

#include <memory>

#include "platform/base/bytes.h"
#include "platform/ui/png_decode.h"

class UiPictureBox : public Fl_Widget {
public:
    UiPictureBox(int x, int y, int w, int h);

    // Empty or undecodable bytes leave the box without a picture. True when a picture shows.
    bool set_picture(const Bytes& png);
    bool has_picture() const { return image_ != nullptr; }

protected:
    void draw() override;

private:
    RgbaImage pixels_;                       // the fitted picture; the image below points into it
    std::unique_ptr<Fl_RGB_Image> image_;
};
