// The hand-over of ui_threads.h, the same with every backend up to how work
// reaches the GUI thread's event loop (ui_threads_backend.h).

#include "platform/ui/ui_threads.h"

#include <atomic>
#include <future>
#include <thread>

#include "platform/ui/ui_threads_backend.h"

namespace {

std::atomic<std::thread::id> gui_thread{};

}  // namespace

void ui_mark_gui_thread() { gui_thread = std::this_thread::get_id(); }

bool ui_on_gui_thread() { return std::this_thread::get_id() == gui_thread.load(); }

void ui_post(std::function<void()> work)
{
    if (ui_on_gui_thread()) return work();
    ui_backend_hand_over(std::move(work));
}

void ui_call(const std::function<void()>& work)
{
    if (ui_on_gui_thread()) return work();
    std::promise<void> done;
    ui_post([&work, &done] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}
