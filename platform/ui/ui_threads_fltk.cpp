#include "platform/ui/ui_threads.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

std::atomic<std::thread::id> gui_thread{};

bool on_gui_thread() { return std::this_thread::get_id() == gui_thread.load(); }

void run_handed_work(void* data)
{
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    (*work)();
}

}  // namespace

void ui_enable_threads()
{
    // The lock is taken once: taken again, it would have to be given back as often
    // before another thread could have it.
    static const bool enabled = [] {
        gui_thread = std::this_thread::get_id();
        Fl::lock();
        return true;
    }();
    (void)enabled;
}

void ui_post(std::function<void()> work)
{
    if (on_gui_thread()) return work();
    auto* handed = new std::function<void()>(std::move(work));
    // The toolkit's queue is bounded and answers -1 when full: wait for the GUI
    // thread to drain it rather than lose the work.
    while (Fl::awake(run_handed_work, handed) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ui_call(const std::function<void()>& work)
{
    if (on_gui_thread()) return work();
    std::promise<void> done;
    ui_post([&work, &done] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void ui_quit()
{
    ui_post([] {
        while (Fl_Window* window = Fl::first_window()) window->hide();
    });
}
