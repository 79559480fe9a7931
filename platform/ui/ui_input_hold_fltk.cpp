#include "platform/ui/ui_input_hold.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_toolkit.h"

namespace {

int hold_depth = 0;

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
    if (hold_depth > 0 && is_input(event) && !(Fl::modal() != nullptr && window == Fl::modal())) return 0;
    return Fl::handle_(event, window);
}

void begin_hold()
{
    static const bool installed = [] {
        Fl::event_dispatch(dispatch_unless_held);
        return true;
    }();
    (void)installed;
    ++hold_depth;
}

// A hold that does not drain at its end: the pump's, which handles everything
// that is there itself and leaves later input to the next pump or an outer hold.
class PumpHold {
public:
    PumpHold() { begin_hold(); }
    ~PumpHold() { --hold_depth; }
    PumpHold(const PumpHold&) = delete;
    PumpHold& operator=(const PumpHold&) = delete;
};

void drop_input_received_so_far()
{
    if (fl_display == nullptr) return;  // no display, so no events either
    // A round trip: the display sends every event it has before its answer.
    XSync(fl_display, False);
    Fl::check();
}

}  // namespace

UiInputHold::UiInputHold() { begin_hold(); }

UiInputHold::~UiInputHold()
{
    if (hold_depth == 1) drop_input_received_so_far();
    --hold_depth;
}

bool ui_input_held() { return hold_depth > 0; }

void ui_process_pending_events()
{
    // A caller may come after every few bytes of its work: the events are
    // looked at no more often than a screen refresh would show a change.
    static RateLimit limit(std::chrono::milliseconds(10));
    if (!limit.due()) return;
    const PumpHold hold;
    Fl::check();
}

void ui_wait_keeping_painted(const std::function<void()>& work)
{
    // The helper's end is handed to this thread, which wakes for it at once
    // instead of looking now and then.
    ui_enable_threads();
    const UiInputHold hold;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        ui_post([] {});
    });
    while (!done) Fl::wait(forever);
    helper.join();
    if (failure) std::rethrow_exception(failure);
}
