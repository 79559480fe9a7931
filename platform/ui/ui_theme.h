#pragma once
// Run-time restyling of the program's windows: the toolkit's drawing scheme,
// the face and size of control text, and a palette of colour roles. Every
// control a UiForm builds is drawn with the role of its kind, so a change of
// a role's colour reaches the controls already built as well as later ones,
// and the windows on screen repaint. Until a role is set it holds the
// toolkit's own colour for that part, so an unstyled window keeps the
// toolkit's look.

#include <cstdint>
#include <string_view>

enum class UiColorRole {
    window_background,  // window and page ground, under labels and radio buttons
    window_text,        // labels, radio buttons
    button_face,        // push buttons
    button_text,
    selected_button_face,  // a button that marks the page on show
    selected_button_text,
    edit_background,  // edit boxes and drop-down lists
    edit_text,
    selection,          // ground of selected text and of the highlighted list item
    accent,             // radio dots, the text cursor
    frame,              // the group box frame
    status_background,  // the status bar
    status_text,
};
inline constexpr int ui_color_role_count = 13;

// "gleam", "gtk+", "plastic" or "none"; other names are ignored.
void ui_set_scheme(std::string_view name);
// The face (UTF-8 family name) and pixel size of every control's text.
void ui_set_font(std::string_view face, int pixel_size);
// `rgb` is 0x00RRGGBB.
void ui_set_color(UiColorRole role, std::uint32_t rgb);
// The colour a role holds now, 0x00RRGGBB.
std::uint32_t ui_color(UiColorRole role);
