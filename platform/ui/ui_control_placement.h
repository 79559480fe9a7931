#pragma once
// A toolkit-free description of one control of a window: what it is, which
// control holds it, where it sits and what it says at start. Programs describe
// their windows with these; the toolkit binding (ui_form.h) builds them.

#include <string_view>

enum class UiKind {
    button,
    label,  // transparent text, no frame
    single_line_edit,
    multi_line_edit,  // multi-line edit box with a vertical scroll bar; text wraps
    radio,            // radio buttons of one container exclude each other
    combo,            // drop-down list of fixed items
    pages,            // shows one of its `page` children at a time; no tab strip
    page,
    group_box,  // frame without a title
    picture_box,
    status_bar,  // one panel of fixed text
};

inline constexpr int ui_window = -1;  // the container of top-level controls

struct UiControlPlacement {
    UiKind kind;
    int container;          // index of the holding control, or ui_window
    int x, y, w, h;         // relative to the container
    std::string_view text;  // GBK
};
