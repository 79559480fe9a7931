#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_input_hold_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>
#include <thread>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_toolkit.h"

namespace {

// What the toolkit takes for a wait with no end of its own.
constexpr double forever = 1e20;

bool is_input(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:  // an edit box would put its own cursor over the busy one
    case FL_LEAVE:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE: return true;
    default: return false;
    }
}

// Sees every event the toolkit hands to a window, before any widget does.
int dispatch_unless_held(int event, Fl_Window* window)
{
    if (ui_input_held() && is_input(event) && !(Fl::modal() != nullptr && window == Fl::modal())) return 0;
    return Fl::handle_(event, window);
}

}  // namespace

void ui_backend_hold_begins()
{
    static const bool installed = [] {
        Fl::event_dispatch(dispatch_unless_held);
        return true;
    }();
    (void)installed;
}

void ui_backend_drop_held_input()
{
    if (fl_display == nullptr) return;  // no display, so no events either
    // A round trip: the display sends every event it has before its answer.
    XSync(fl_display, False);
    Fl::check();
}

void ui_backend_handle_waiting_events() { Fl::check(); }

void ui_backend_run_beside(const std::function<void()>& work)
{
    // The helper's end is handed to this thread, which wakes for it at once
    // instead of looking now and then.
    ui_enable_threads();
    std::atomic<bool> done{false};
    std::thread helper([&] {
        work();
        done = true;
        ui_post([] {});
    });
    while (!done) Fl::wait(forever);
    helper.join();
}
