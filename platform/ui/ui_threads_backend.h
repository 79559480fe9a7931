#pragma once
// What each backend of ui_threads.h provides to the shared hand-over
// (ui_threads.cpp), and what the shared part keeps for the backends.

#include <functional>

// Marks the calling thread as the GUI thread (ui_enable_threads).
void ui_mark_gui_thread();
bool ui_on_gui_thread();

// Hands `work` to the GUI thread's event loop, from a thread other than the
// GUI thread; runs there in the order handed over.
void ui_backend_hand_over(std::function<void()> work);
