/*
 * Runs queued tasks on worker threads, adding a worker when tasks outnumber the idle ones. enqueue
 * queues a task and wakes a worker, work takes tasks from the front, and shutdown lets the queue
 * drain before it joins the threads. The queue, the worker list and the counters are shared under
 * mutex_, which is released while a task runs.
 */
#include "sim/growing_thread_pool.h"

#include <algorithm>

GrowingThreadPool::GrowingThreadPool(std::size_t ready, std::size_t most, std::chrono::milliseconds linger)
    : most_(std::max(most, ready)), linger_(linger)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ready; ++i) start_worker(false);
}

GrowingThreadPool::~GrowingThreadPool() { shutdown(); }

void GrowingThreadPool::start_worker(bool extra)
{
    // The entry comes first so that the thread can be given its place in the list. The new thread
    // waits for the mutex the caller holds, so it cannot touch the entry before it is filled in.
    workers_.emplace_back();
    const WorkerPlace place = std::prev(workers_.end());
    place->thread = std::thread([this, place, extra] { work(place, extra); });
    ++running_;
}

void GrowingThreadPool::join_finished()
{
    // A finished worker has let go of the mutex for good: joining it here cannot wait on us.
    for (auto worker = workers_.begin(); worker != workers_.end();) {
        if (!worker->finished) {
            ++worker;
            continue;
        }
        worker->thread.join();
        worker = workers_.erase(worker);
    }
}

void GrowingThreadPool::enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        join_finished();
        // Queued before the comparison so that it counts: one idle worker is enough for one
        // waiting task, but a second makes 1 < 2 and starts another.
        tasks_.push_back(std::move(task));
        // Every waiting worker already has a task of its own to take.
        if (!stopping_ && idle_ < tasks_.size() && running_ < most_) start_worker(true);
    }
    wake_.notify_one();
}

void GrowingThreadPool::work(WorkerPlace self, bool extra)
{
    std::unique_lock lock(mutex_);
    const auto has_work = [this] { return stopping_ || !tasks_.empty(); };
    for (;;) {
        ++idle_;
        const bool woken = extra ? wake_.wait_for(lock, linger_, has_work) : (wake_.wait(lock, has_work), true);
        --idle_;
        // The queue is tested before stopping_, so tasks left at shutdown still run.
        if (tasks_.empty()) {
            if (stopping_ || !woken) break;
            continue;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
    --running_;
    self->finished = true;
}

void GrowingThreadPool::shutdown()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        // joined_ makes a second call, such as the destructor's after an explicit shutdown, return
        // at once.
        stopping_ = joined_ = true;
        // Moved whole: the workers' places in the list stay valid.
        workers.splice(workers.end(), workers_);
    }
    // The mutex is free again here, because workers need it to finish.
    wake_.notify_all();
    for (Worker& worker : workers) worker.thread.join();
}
