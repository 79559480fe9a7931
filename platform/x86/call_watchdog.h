#pragma once
// One thread that ends calls running past their time limit. Per-call timer threads
// would cost a thread start on every call; this one sleeps until a call begins.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace x86_detail {

class CallWatchdog {
public:
    // `stop` asks the running emulation to end; it is called on the watchdog thread.
    explicit CallWatchdog(std::function<void()> stop);
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    void begin(std::chrono::milliseconds limit);
    // Ends the watch; true when the limit passed and the call was asked to stop.
    bool end();

private:
    void watch();

    std::function<void()> stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool active_ = false;
    bool fired_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

}  // namespace x86_detail
