#pragma once
// Wakes waiting handlers (slow answers) when the simulator shuts down.
#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal {
public:
    // Waits for the duration or until stop(); returns false when stopped.
    bool sleep_for(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(mutex_);
        return !condition_.wait_for(lock, duration, [this] { return stopped_; });
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        condition_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool stopped_ = false;
};
