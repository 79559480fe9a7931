#include "platform/ui/ui_message_box_fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "platform/ui/ui_text.h"
#include "platform/ui/ui_theme_widgets_fltk.h"
#include "platform/ui/ui_toolkit.h"

namespace {

const char* utf8_literal(const char8_t* text) { return reinterpret_cast<const char*>(text); }

constexpr int margin = 14;
constexpr int icon_side = 36;
constexpr int widest_text = 360;  // longer texts wrap

struct Size {
    int w, h;
};

struct Point {
    int x, y;
};

// The text's size in the font of the controls now, wrapped when it is wide.
Size measure(const std::string& utf8)
{
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int w = 0, h = 0;
    fl_measure(utf8.c_str(), w, h, 0);
    if (w > widest_text) {
        w = widest_text;
        h = 0;
        fl_measure(utf8.c_str(), w, h, 0);
    }
    return {w, h};
}

// Where a w x h window goes to be centred over `owner`, kept on the owner's screen.
Point centred_position(const Fl_Window* owner, int w, int h)
{
    int cx = Fl::w() / 2, cy = Fl::h() / 2;
    if (owner != nullptr) {
        cx = owner->x() + owner->w() / 2;
        cy = owner->y() + owner->h() / 2;
    }
    int sx = 0, sy = 0, sw = Fl::w(), sh = Fl::h();
    Fl::screen_work_area(sx, sy, sw, sh, cx, cy);
    return {std::clamp(cx - w / 2, sx, std::max(sx, sx + sw - w)),
            std::clamp(cy - h / 2, sy, std::max(sy, sy + sh - h))};
}

}  // namespace

void ui_message_box_over(const Fl_Window* owner, std::string_view text, std::optional<std::string_view> title)
{
    using R = UiColorRole;
    fl_open_display();  // fonts are measured below
    const std::string caption = to_ui_text(title ? *title : std::string_view("信息："));
    const std::string body = to_ui_text(text);

    // Built anew for every box, in the colours, face and size of the theme as it
    // is now: a box raised before the theme is set up looks like the windows then.
    const Size body_size = measure(body);
    const int button_w = std::max(80, FL_NORMAL_SIZE * 6), button_h = FL_NORMAL_SIZE + 14;
    const int text_x = margin + icon_side + margin;
    const int text_h = std::max(body_size.h, icon_side);
    const int w = std::max(text_x + body_size.w + margin, 2 * margin + button_w + 120);
    const int h = margin + text_h + margin + button_h + margin;

    Fl_Group::current(nullptr);
    Fl_Double_Window window(w, h);
    window.xclass("message");
    window.copy_label(caption.c_str());
    ui_dress_window(window);

    auto* icon = new Fl_Box(margin, margin, icon_side, icon_side, "i");
    icon->box(FL_OVAL_BOX);
    icon->color(ui_role_color(R::accent));
    icon->labelcolor(ui_role_color(R::edit_background));
    icon->labelfont(FL_HELVETICA_BOLD);
    icon->labelsize(icon_side * 2 / 3);

    auto* message = new Fl_Box(text_x, margin, w - text_x - margin, text_h);
    message->box(FL_NO_BOX);
    message->copy_label(body.c_str());
    // A short text sits level with the icon's middle, a long one starts at its top.
    const Fl_Align vertical = body_size.h < icon_side ? FL_ALIGN_CENTER : FL_ALIGN_TOP;
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | vertical);
    message->labelsize(FL_NORMAL_SIZE);
    ui_dress(*message, UiKind::label);

    auto* ok =
        new Fl_Return_Button(w - margin - button_w, h - margin - button_h, button_w, button_h, utf8_literal(u8"确定"));
    ok->labelsize(FL_NORMAL_SIZE);
    ui_dress(*ok, UiKind::button);
    ok->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    window.end();
    // The close box and Escape close it as the button does.
    window.callback([](Fl_Widget* box, void*) { box->hide(); });

    const Point position = centred_position(owner, w, h);
    window.position(position.x, position.y);
    window.set_modal();
    // The control that had the keyboard focus has it again after the box, as
    // in a dialog: the keys go on from where they were.
    Fl_Widget_Tracker focus_before(Fl::focus());
    window.show();
    while (window.shown()) Fl::wait();
    if (Fl_Widget* focus = focus_before.widget(); focus != nullptr && focus->visible_r() && focus->active_r())
        Fl::focus(focus);
}

void ui_message_box(std::string_view text, std::optional<std::string_view> title)
{
    const Fl_Window* owner = Fl::first_window();
    while (owner != nullptr && owner->modal()) owner = Fl::next_window(owner);
    ui_message_box_over(owner, text, title);
}
