#pragma once
// Toolkit-wide set-up, the message box and the event loop.

#include <optional>
#include <string_view>

// Opens the display and sets the font with CJK glyphs, text size and look.
// Call it first in main, before any other thread starts (opening the display
// is several milliseconds slower once a second thread has run), and before the
// first window is built.
void ui_start();

// Handles the events that are waiting and returns at once, so that the windows
// keep painting while a long task runs on the GUI thread. Input is held (see
// ui_input_hold.h): a click there starts nothing, now or later. Frequent calls
// are cheap: within 10 ms of the last call that handled events, it returns
// without looking.
void ui_process_pending_events();

// Modal box with `text` (GBK) and one OK button "确定", centred over the
// program's window (the last one to get an event; the screen when none is
// shown), in the colours, face and size the theme (ui_theme.h) has when it
// opens. The caption is `title`, or "信息：" when none is given. Returns when closed.
void ui_message_box(std::string_view text, std::optional<std::string_view> title);

// Modal box with `text` (GBK), caption "信息：" and the buttons "是" and "否";
// true when "是" was chosen (closing the box counts as "否").
bool ui_question_box(std::string_view text);

// Runs the event loop until the last window closes; the program's exit status.
int ui_run();
