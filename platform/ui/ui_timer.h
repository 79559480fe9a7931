#pragma once
// A repeating timer on the GUI thread's event loop, for displays that change
// with time (a countdown). It ticks while the event loop or a pump runs, a
// busy handler's pump included. Use on the GUI thread only.

#include <chrono>
#include <cstdint>
#include <functional>

class UiRepeatingTimer {
public:
    // `tick` runs every `period` until the timer is destroyed; the first tick
    // comes one period after this. `tick` may destroy the timer.
    UiRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick);
    ~UiRepeatingTimer();
    UiRepeatingTimer(const UiRepeatingTimer&) = delete;
    UiRepeatingTimer& operator=(const UiRepeatingTimer&) = delete;

private:
    static void on_timeout(void* timer);

    double seconds_;
    std::function<void()> tick_;
    std::uintptr_t system_timer_ = 0;  // the platform's own timer id, where it gives one
};
