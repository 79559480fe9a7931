#include "updater/update_state.h"

#include <condition_variable>
#include <mutex>

#include "common/text/encoding.h"
#include "platform/shell/shell.h"

std::string app_init_url;
std::string app_key;
std::string update_public_key;
std::string target_name;
std::string run_directory;
std::string update_url;

std::string update_target_path()
{
    return run_directory + "/" + gbk_to_utf8(target_name) + std::string(executable_suffix);
}

// Starts at 0, which also means success, so it tells nothing until a download has run.
std::atomic<std::int32_t> download_status{0};

std::string download_url;
std::string download_path;
DownloadExpectations download_expectations;
bool progress_enabled = false;
UpdateWindow* progress_target = nullptr;

std::atomic<bool> update_cancelled{false};
std::atomic<bool> update_settled{false};
InstallLatch install_latch;

namespace {

std::mutex worker_wake_mutex;
std::condition_variable worker_wake;

}  // namespace

void request_update_cancel()
{
    update_cancelled.store(true);
    wake_update_worker();
}

void wake_update_worker()
{
    // Taking the lock orders the wake after a waiter's last look at its condition.
    {
        std::lock_guard lock(worker_wake_mutex);
    }
    worker_wake.notify_all();
}

bool wait_for_update_event(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    std::unique_lock lock(worker_wake_mutex);
    if (limit == std::chrono::milliseconds::max()) {
        worker_wake.wait(lock, done);
        return true;
    }
    return worker_wake.wait_for(lock, limit, done);
}
