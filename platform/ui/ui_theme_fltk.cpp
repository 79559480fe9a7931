#include "platform/ui/ui_theme.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <array>
#include <deque>
#include <string>

#include "platform/ui/ui_theme_widgets_fltk.h"

namespace {

constexpr int role_count = ui_color_role_count;
constexpr int first_role_entry = FL_FREE_COLOR;  // the colour map's entries for programs
static_assert(role_count <= FL_NUM_FREE_COLOR);

int index_of(UiColorRole role) { return static_cast<int>(role); }

// The toolkit's own colour for each role, so that a window nobody styles looks
// as the toolkit draws it.
constexpr std::array<Fl_Color, role_count> toolkit_colors{
    FL_BACKGROUND_COLOR,   // window_background
    FL_FOREGROUND_COLOR,   // window_text
    FL_BACKGROUND_COLOR,   // button_face
    FL_FOREGROUND_COLOR,   // button_text
    FL_SELECTION_COLOR,    // selected_button_face
    FL_BACKGROUND2_COLOR,  // selected_button_text
    FL_BACKGROUND2_COLOR,  // edit_background
    FL_FOREGROUND_COLOR,   // edit_text
    FL_SELECTION_COLOR,    // selection
    FL_FOREGROUND_COLOR,   // accent
    FL_DARK3,              // frame (drawn engraved until the role is set)
    FL_BACKGROUND_COLOR,   // status_background
    FL_FOREGROUND_COLOR,   // status_text
};

struct Roles {
    bool frame_set = false;  // the group box frame is engraved until a skin gives it a colour
};

// The role entries take the toolkit's colours on first use, before anything
// restyles the toolkit's own entries.
Roles& roles()
{
    static Roles state = [] {
        for (int i = 0; i < role_count; ++i) Fl::set_color(first_role_entry + i, Fl::get_color(toolkit_colors[i]));
        return Roles{};
    }();
    return state;
}

// Frames, edit boxes and the status bar: the toolkit's own look until a skin
// gives the frame role a colour, then flat whatever the scheme: filled with
// the control's colour, framed by a one-pixel line in the frame colour.
enum class Themed { frame, filled_and_framed, filled };

template <Fl_Boxtype toolkit_box, Themed look>
void draw_themed_box(int x, int y, int w, int h, Fl_Color color)
{
    if (!roles().frame_set) return Fl::get_boxtype(toolkit_box)(x, y, w, h, color);
    if (look != Themed::frame) {
        fl_color(color);
        fl_rectf(x, y, w, h);
    }
    if (look != Themed::filled) {
        fl_color(ui_role_color(UiColorRole::frame));
        fl_rect(x, y, w, h);
    }
}

constexpr Fl_Boxtype group_frame_box = FL_FREE_BOXTYPE;
constexpr Fl_Boxtype edit_frame_box = static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + 1);
constexpr Fl_Boxtype edit_box = static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + 2);
constexpr Fl_Boxtype status_box = static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + 3);

Fl_Boxtype themed_box(Fl_Boxtype box)
{
    static const bool registered = [] {
        Fl::set_boxtype(group_frame_box, draw_themed_box<FL_ENGRAVED_FRAME, Themed::frame>, 2, 2, 4, 4);
        Fl::set_boxtype(edit_frame_box, draw_themed_box<FL_DOWN_FRAME, Themed::frame>, 2, 2, 4, 4);
        Fl::set_boxtype(edit_box, draw_themed_box<FL_DOWN_BOX, Themed::filled_and_framed>, 2, 2, 4, 4);
        Fl::set_boxtype(status_box, draw_themed_box<FL_THIN_DOWN_BOX, Themed::filled>, 1, 1, 2, 2);
        return true;
    }();
    (void)registered;
    return box;
}

// Radio buttons: some schemes draw the round box square, so that a radio
// button would pass for a check box; once the frame role is set it is a
// circle again, ringed in the frame colour.
Fl_Box_Draw_F* scheme_round_box = nullptr;

void draw_round_box(int x, int y, int w, int h, Fl_Color color)
{
    if (!roles().frame_set && scheme_round_box != nullptr) return scheme_round_box(x, y, w, h, color);
    fl_color(color);
    fl_pie(x, y, w, h, 0.0, 360.0);
    fl_color(ui_role_color(UiColorRole::frame));
    fl_arc(x, y, w, h, 0.0, 360.0);
}

// After a scheme change: the scheme's round box is kept for unstyled windows.
void keep_radio_buttons_round()
{
    Fl_Box_Draw_F* current = Fl::get_boxtype(FL_ROUND_DOWN_BOX);
    if (current == draw_round_box) return;  // the scheme left it as it was
    scheme_round_box = current;
    Fl::set_boxtype(FL_ROUND_DOWN_BOX, draw_round_box, 2, 2, 4, 4);
}

// The toolkit keeps font names by pointer: every name given stays here.
const char* kept_font_name(std::string name)
{
    static std::deque<std::string> names;
    return names.emplace_back(std::move(name)).c_str();
}

unsigned char channel(std::uint32_t rgb, int shift) { return static_cast<unsigned char>(rgb >> shift & 0xFF); }

// The toolkit's own entries follow the window's roles too, so that what the
// forms do not colour themselves (scroll bars, list pop-ups, message boxes)
// matches them.
void restyle_toolkit_entry(UiColorRole role, unsigned char r, unsigned char g, unsigned char b)
{
    switch (role) {
    case UiColorRole::window_background: Fl::background(r, g, b); break;
    case UiColorRole::edit_background: Fl::background2(r, g, b); break;
    case UiColorRole::window_text: Fl::foreground(r, g, b); break;
    case UiColorRole::selection: Fl::set_color(FL_SELECTION_COLOR, r, g, b); break;
    default: break;
    }
}

// Single- and multi-line edit boxes are different widgets with the same colour setters.
template <typename EditBox>
void dress_edit_box(EditBox& box, Fl_Boxtype frame)
{
    using R = UiColorRole;
    box.box(frame);
    box.color(ui_role_color(R::edit_background), ui_role_color(R::selection));
    box.textcolor(ui_role_color(R::edit_text));
    box.cursor_color(ui_role_color(R::accent));
}

}  // namespace

Fl_Color ui_role_color(UiColorRole role)
{
    roles();
    return static_cast<Fl_Color>(first_role_entry + index_of(role));
}

void ui_set_scheme(std::string_view name)
{
    // Names from this table: the toolkit keeps the pointer it is given.
    static constexpr std::array<const char*, 4> schemes{"gleam", "gtk+", "plastic", "none"};
    for (const char* scheme : schemes) {
        if (name == scheme) {
            Fl::scheme(scheme);
            keep_radio_buttons_round();
            Fl::redraw();
            return;
        }
    }
}

void ui_set_font(std::string_view face, int pixel_size)
{
    if (!face.empty()) {
        // A leading space asks for the regular style, "B" for bold, whatever the face's own first letter.
        Fl::set_font(FL_HELVETICA, kept_font_name(" " + std::string(face)));
        Fl::set_font(FL_HELVETICA_BOLD, kept_font_name("B" + std::string(face)));
    }
    if (pixel_size >= 6 && pixel_size <= 72) FL_NORMAL_SIZE = static_cast<Fl_Fontsize>(pixel_size);
    Fl::redraw();
}

void ui_set_color(UiColorRole role, std::uint32_t rgb)
{
    const int index = index_of(role);
    if (index < 0 || index >= role_count) return;
    Roles& state = roles();
    const unsigned char r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    Fl::set_color(ui_role_color(role), r, g, b);
    if (role == UiColorRole::frame) state.frame_set = true;
    restyle_toolkit_entry(role, r, g, b);
    Fl::redraw();
}

std::uint32_t ui_color(UiColorRole role)
{
    const int index = index_of(role);
    if (index < 0 || index >= role_count) return 0;
    return Fl::get_color(ui_role_color(role)) >> 8;
}

void ui_dress_window(Fl_Widget& window) { window.color(ui_role_color(UiColorRole::window_background)); }

void ui_dress(Fl_Widget& widget, UiKind kind)
{
    using R = UiColorRole;
    switch (kind) {
    case UiKind::button:
        widget.color(ui_role_color(R::button_face), ui_role_color(R::button_face));
        widget.labelcolor(ui_role_color(R::button_text));
        break;
    case UiKind::label: widget.labelcolor(ui_role_color(R::window_text)); break;
    case UiKind::single_line_edit: dress_edit_box(static_cast<Fl_Input_&>(widget), themed_box(edit_box)); break;
    case UiKind::multi_line_edit:
        // The text display fills its own ground inside the frame.
        dress_edit_box(static_cast<Fl_Text_Display&>(widget), themed_box(edit_frame_box));
        break;
    case UiKind::radio:
        widget.color(ui_role_color(R::window_background), ui_role_color(R::accent));
        widget.labelcolor(ui_role_color(R::window_text));
        break;
    case UiKind::combo: {
        auto& choice = static_cast<Fl_Choice&>(widget);
        choice.color(ui_role_color(R::edit_background), ui_role_color(R::selection));
        choice.textcolor(ui_role_color(R::edit_text));
        choice.labelcolor(ui_role_color(R::edit_text));
        break;
    }
    case UiKind::pages:
    case UiKind::page: widget.color(ui_role_color(R::window_background)); break;
    case UiKind::picture_box:
        widget.color(ui_role_color(R::window_background));
        widget.labelcolor(ui_role_color(R::window_text));  // the caption
        break;
    case UiKind::group_box:
        widget.box(themed_box(group_frame_box));
        widget.color(ui_role_color(R::window_background));
        break;
    case UiKind::status_bar:
        widget.box(themed_box(status_box));
        widget.color(ui_role_color(R::status_background));
        widget.labelcolor(ui_role_color(R::status_text));
        break;
    }
}

void ui_dress_selected_button(Fl_Widget& button, bool selected)
{
    using R = UiColorRole;
    const R face = selected ? R::selected_button_face : R::button_face;
    button.color(ui_role_color(face), ui_role_color(face));
    button.labelcolor(ui_role_color(selected ? R::selected_button_text : R::button_text));
    button.redraw();
}
