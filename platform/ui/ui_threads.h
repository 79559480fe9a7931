#pragma once
// Work handed from other threads to the GUI thread, which alone may touch the
// windows. ui_enable_threads() must run on the GUI thread before any other
// thread hands work over; ui_start() runs it, and later calls change nothing.

#include <functional>

void ui_enable_threads();

// Runs `work` on the GUI thread as soon as its event loop gets to it, in the
// order handed over, and returns at once. On the GUI thread itself it runs at once.
void ui_post(std::function<void()> work);

// Runs `work` on the GUI thread and returns once it has run (a modal box
// included). On the GUI thread itself it runs at once.
void ui_call(const std::function<void()>& work);

// Ends the event loop: every window is hidden, so ui_run() returns.
void ui_quit();
