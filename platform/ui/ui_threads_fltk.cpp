#include "platform/ui/ui_threads.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/ui/ui_threads_backend.h"

namespace {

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
        ui_mark_gui_thread();
        Fl::lock();
        return true;
    }();
    (void)enabled;
}

void ui_backend_hand_over(std::function<void()> work)
{
    auto* handed = new std::function<void()>(std::move(work));
    // The toolkit's queue is bounded and answers -1 when full: wait for the GUI
    // thread to drain it rather than lose the work.
    while (Fl::awake(run_handed_work, handed) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ui_quit()
{
    ui_post([] {
        while (Fl_Window* window = Fl::first_window()) window->hide();
    });
}
