// The bare Linux peer of the on-screen click bench: one FLTK window with a
// button and a picture box where the client has them. A click makes the Star
// page's two requests with a libcurl handle each, decodes the QR code's PNG
// with libpng and shows it in the box, all on the GUI thread.
//
// Usage: click_peer_fltk ORIGIN CODE WINDOW_X WINDOW_Y BX BY BW BH PX PY PW PH

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>

#include <memory>

#include "bench/bare_curl_get.h"
#include "bench/startup/star_peer.h"

namespace {

PeerLayout layout;

class PictureBox : public Fl_Widget {
public:
    PictureBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_FLAT_BOX); }
    void show_picture(RgbaImage picture)
    {
        image_.reset();
        pixels_ = std::move(picture);
        if (!pixels_.empty())
            image_ = std::make_unique<Fl_RGB_Image>(pixels_.pixels.data(), pixels_.width, pixels_.height, 4);
        redraw();
    }
    void draw() override
    {
        draw_box();
        if (image_) image_->draw(x() + (w() - image_->w()) / 2, y() + (h() - image_->h()) / 2);
    }

private:
    RgbaImage pixels_;
    std::unique_ptr<Fl_RGB_Image> image_;
};

PictureBox* picture_box = nullptr;

void on_click(Fl_Widget*, void*)
{
    const std::string login = bare_curl_get(star_login_url(layout));
    const std::string qr = bare_curl_get(star_qr_url(layout, peer_member_text(login, "session")));
    picture_box->show_picture(peer_qr_picture(qr, picture_box->w(), picture_box->h()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!parse_peer_layout(argc, argv, layout)) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Fl_Double_Window window(layout.window_x, layout.window_y, 767, 306, "peer");
    window.xclass("click_peer");
    Fl_Button button(layout.button[0], layout.button[1], layout.button[2], layout.button[3], "QR");
    button.callback(on_click);
    picture_box = new PictureBox(layout.picture[0], layout.picture[1], layout.picture[2], layout.picture[3]);
    window.end();
    window.show();
    return Fl::run();
}
