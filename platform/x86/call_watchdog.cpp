#include "platform/x86/call_watchdog.h"

namespace x86_detail {

namespace {

// A stop request that reaches the emulator just before it starts running is lost
// (starting clears it), so a fired watch repeats it at this interval.
constexpr std::chrono::milliseconds repeat_interval{20};

}  // namespace

CallWatchdog::CallWatchdog(std::function<void()> stop) : stop_(std::move(stop)), thread_([this] { watch(); }) {}

CallWatchdog::~CallWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CallWatchdog::begin(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(mutex_);
        active_ = true;
        fired_ = false;
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    wake_.notify_one();
}

bool CallWatchdog::end()
{
    std::lock_guard lock(mutex_);
    active_ = false;
    return fired_;
}

void CallWatchdog::watch()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!active_) {
            wake_.wait(lock);
        } else if (fired_) {
            wake_.wait_for(lock, repeat_interval);
            // Stops are only requested under the lock while the call is active, so
            // none can reach a later call after end() has returned.
            if (active_ && fired_ && !quit_) stop_();
        } else if (std::chrono::steady_clock::now() >= deadline_) {
            fired_ = true;
            stop_();
        } else {
            wake_.wait_until(lock, deadline_);
        }
    }
}

}  // namespace x86_detail
