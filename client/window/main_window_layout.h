#pragma once
// The main window's design: size, captions and every control's place and start text.

#include <array>
#include <string>
#include <string_view>

#include "client/window/controls.h"
#include "platform/ui/ui_control_placement.h"

// The drawing area of the window. The status bar sits along its bottom edge.
inline constexpr int main_window_width = 767;
inline constexpr int main_window_height = 306;
inline constexpr int main_window_x = 50;
inline constexpr int main_window_y = 50;

// The caption before start-up completes it with " v" and the version.
inline constexpr std::string_view main_window_design_caption = "Marvoli - Pellik - 仅供学习交流";
// ASCII class name, so that the window can be found on X by tools and tests.
inline constexpr std::string_view main_window_class = "marvoli";

// Indexed by Control; containers come before the controls they hold.
const std::array<UiControlPlacement, control_count>& main_window_layout();

// A control's place in the window's drawing area: its containers' offsets added.
struct WindowRect {
    int x, y, width, height;
};
WindowRect window_rect(Control control);

// One line per control, "name x y width height" in window coordinates (names in
// UTF-8): the places scripts and on-screen tests click and photograph.
std::string layout_listing();
