#pragma once
// The task queue of one listening port: a task is a request (or, on the HTTPS
// port, a handshake and its request) handed over by the connection front. With
// a fixed pool a few slow answers (the `slow` fault, a dripped update file) or
// HTTPS clients slow to shake hands would take every worker and hold back the
// requests behind them. This pool keeps `ready` workers and
// starts another whenever a task finds none free, up to `most`; such extra
// workers end after `linger` without work. Tasks left when it shuts down still
// run.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class GrowingThreadPool : public httplib::TaskQueue {
public:
    GrowingThreadPool(std::size_t ready, std::size_t most, std::chrono::milliseconds linger = std::chrono::seconds(10));
    ~GrowingThreadPool() override;
    GrowingThreadPool(const GrowingThreadPool&) = delete;
    GrowingThreadPool& operator=(const GrowingThreadPool&) = delete;

    void enqueue(std::function<void()> task) override;
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };
    using WorkerPlace = std::list<Worker>::iterator;

    void start_worker(bool extra);  // with mutex_ held
    void join_finished();           // with mutex_ held
    void work(WorkerPlace self, bool extra);

    const std::size_t most_;
    const std::chrono::milliseconds linger_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::list<Worker> workers_;
    std::size_t running_ = 0;  // workers not finished
    std::size_t idle_ = 0;     // workers waiting for a task
    bool stopping_ = false;
    bool joined_ = false;
};
