#pragma once
// Input held: while a handler is busy (a request, a long decode), clicks, key
// presses, the mouse wheel and pointer motion that reach the program's windows
// are dropped and never replayed later, so one click starts one action. The
// windows keep painting all the same: exposure, redrawing, timers and work
// handed over from other threads go on. A modal window (a message box) opened
// meanwhile still takes input. Use on the GUI thread only.

#include <chrono>
#include <functional>

#include "platform/base/steady_clock_source.h"

class UiInputHold {
public:
    // Holds may nest; input flows again when the last one ends.
    UiInputHold();
    // The last hold to end first fetches and drops what arrived meanwhile:
    // everything the display sent before now, whether handled yet or not; after a
    // message box opened during the hold, only what came since the box returned
    // (what the user did once it had gone was meant for the window).
    ~UiInputHold();
    UiInputHold(const UiInputHold&) = delete;
    UiInputHold& operator=(const UiInputHold&) = delete;
};

bool ui_input_held();

// Runs `work` on a helper thread, which must not touch the windows, while the
// calling GUI thread keeps them painted with input held; returns once `work`
// has returned, rethrowing what it threw.
void ui_wait_keeping_painted(const std::function<void()>& work);

// Lets a frequent caller act at most once per `gap`: the first call is due, and
// each later one when `gap` has passed since the last call that was due.
class RateLimit {
public:
    RateLimit(std::chrono::steady_clock::duration gap, SteadyClock clock = real_steady_clock())
        : gap_(gap), clock_(std::move(clock))
    {
    }
    bool due();

private:
    std::chrono::steady_clock::duration gap_;
    SteadyClock clock_;
    bool started_ = false;
    SteadyTime last_{};
};
