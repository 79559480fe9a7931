#pragma once
// What each backend of ui_input_hold.h provides to the shared hold
// (ui_input_hold.cpp).

#include <functional>

// Called as each hold begins, the pump's included, before it counts.
void ui_backend_hold_begins();
// Fetches and drops the input that arrived while input was held: the last
// hold's end.
void ui_backend_drop_held_input();
// Handles the events waiting now, without waiting for more.
void ui_backend_handle_waiting_events();
// Runs `work` (which throws nothing) on a helper thread and handles the GUI
// thread's events until it has returned.
void ui_backend_run_beside(const std::function<void()>& work);
