#pragma once
// The test program's own X display (Xvfb, started on first use and kept for
// the whole run), with the toolkit connected to it, and what the tests do on
// it: run the event loop, find, click and photograph windows.

#include <chrono>
#include <functional>
#include <string>

#include "platform/ui/png_decode.h"
#include "tests/client/x_session.h"

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Empty when the display is up and the toolkit is connected to it; else what went wrong.
std::string open_test_display();
XSession& test_display();

// Handles events for a while, or until `done` holds (false when time ran out first).
void run_events_for(std::chrono::milliseconds duration);
bool run_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Handles every event the display has sent until now (a round trip to it first).
void handle_events_sent_so_far();
// Runs `work` on a helper thread while this (GUI) thread handles events, until it returns.
void run_beside_events(const std::function<void()>& work);

// The id of the visible window of this X class, waiting for it to map; empty if it never does.
std::string find_window(const std::string& x_class);
ScreenRect window_geometry(const std::string& window);
// Waits (on any thread, through a connection of its own) until a pop-up, such
// as an open list's menu, shows on the display; false when none did within `limit`.
bool wait_for_popup(std::chrono::milliseconds limit);
// Moves the pointer to a window-relative point and clicks there.
void click(const std::string& window, int x, int y);
// A rectangle of the screen, decoded; also kept as <build>/screenshots/<name>.png.
RgbaImage capture(const std::string& name, const ScreenRect& area);
