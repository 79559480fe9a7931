#pragma once
// What the Win32 files of the toolkit binding share: texts at the boundary,
// the program's top-level windows and the message pump, the theme's colours
// and font, and DPI scaling. Used inside platform/ui only.

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui_theme.h"

// GBK to UTF-16 and back, through the code-page layer.
std::wstring ui_wide(std::string_view gbk);
std::string ui_gbk(std::wstring_view wide);
// A UTF-8 text (font names) to UTF-16.
std::wstring ui_wide_from_utf8(std::string_view utf8);
// The text of any window (caption, control), as GBK.
std::string ui_window_text(HWND window);

// The program's top-level windows (forms and progress windows). The event loop
// ends when the last one is destroyed; theme changes repaint them all.
void ui_track_window(HWND window);
void ui_untrack_window(HWND window);
bool ui_is_program_window(HWND window);  // the window itself or one of its controls
// The program window that was active last, or null.
HWND ui_main_window();
// Every tracked window is sent `message` (a theme change).
void ui_broadcast(UINT message);
// Runs `work` on the GUI thread when it next takes its messages, even when
// called there (posted messages come before any painting, and through a modal
// box's loop too); false, with nothing queued, before ui_enable_threads.
bool ui_post_later(std::function<void()> work);
// Sent by the theme to every program window when colours, font or scheme change.
inline constexpr UINT ui_theme_changed_message = WM_APP + 1;

// Handles one message taken from the queue: dropped when it is input to a
// program window while input is held, else translated and dispatched (the
// dialog manager first, for Tab and arrow keys between controls).
void ui_dispatch_message(MSG& message);
// Takes and handles every message waiting, without blocking.
void ui_pump_waiting_messages();
bool ui_is_input_message(UINT message);
// Called when a modal message box returns: a hold running meanwhile drops at its
// end only the input that came after this (ui_input_hold_win32.cpp).
void ui_note_message_box_returned();

// ui_message_box (ui_toolkit.h) centred over `centre`, or the screen when null.
void ui_message_box_over(HWND centre, std::string_view text, std::optional<std::string_view> title);

// The theme (ui_theme_win32.cpp). Until a role is set it holds the system's
// colour for that part; ui_theme_styled() tells whether any role was set.
bool ui_theme_styled();
COLORREF ui_role_colorref(UiColorRole role);
HBRUSH ui_role_brush(UiColorRole role);
// The controls' font for a window at `dpi`; owned by the theme, valid until
// the next font change (ui_theme_changed_message follows one).
HFONT ui_theme_font(int dpi);
// Draws an owner-drawn push button's face in the scheme and the roles given.
void ui_draw_button_face(const DRAWITEMSTRUCT& item, UiColorRole face, UiColorRole text);

// A cursor of the system's, by its IDC_ name (which are numbers in either character set).
inline HCURSOR ui_system_cursor(const void* id) { return LoadCursorW(nullptr, static_cast<const wchar_t*>(id)); }

// DPI: the layout is in pixels at 96 DPI and scaled to the window's DPI.
int ui_window_dpi(HWND window);
inline int ui_scale(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }
// The outer size of a window whose client area is `w` x `h`.
SIZE ui_outer_size(DWORD style, DWORD ex_style, int w, int h, int dpi);
