#pragma once
// The modal message box behind ui_message_box and UiForm::message_box. Used
// inside platform/ui only.

#include <optional>
#include <string_view>

class Fl_Window;

// Centred over `owner` (shown or not), or over the screen when there is none.
void ui_message_box_over(const Fl_Window* owner, std::string_view text, std::optional<std::string_view> title);
