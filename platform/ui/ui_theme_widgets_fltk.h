#pragma once
// How the controls of a UiForm take the colour roles of ui_theme.h: each role
// is an entry of the toolkit's colour map, and a control is given the entries
// of its kind's roles when it is built. Used inside platform/ui only.

#include <FL/Enumerations.H>

#include "platform/ui/ui_control_placement.h"
#include "platform/ui/ui_theme.h"

class Fl_Widget;

// The colour-map entry that holds `role`.
Fl_Color ui_role_color(UiColorRole role);

// Gives a control just built its kind's roles (and the group box its frame).
void ui_dress(Fl_Widget& widget, UiKind kind);
// The window's own ground.
void ui_dress_window(Fl_Widget& window);

// A button that marks the page on show takes the selected-button roles, and
// gives them back to the plain button roles when it no longer does.
void ui_dress_selected_button(Fl_Widget& button, bool selected);
