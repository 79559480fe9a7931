// The hold of ui_input_hold.h, the same with every backend up to how the
// backend drops input, handles events and waits (ui_input_hold_backend.h).

#include "platform/ui/ui_input_hold.h"

#include <exception>

#include "platform/ui/ui_input_hold_backend.h"
#include "platform/ui/ui_toolkit.h"

namespace {

int hold_depth = 0;

// A hold that does not drain at its end: the pump's, which handles everything
// that is there itself and leaves later input to the next pump or an outer hold.
class PumpHold {
public:
    PumpHold()
    {
        ui_backend_hold_begins();
        ++hold_depth;
    }
    ~PumpHold() { --hold_depth; }
    PumpHold(const PumpHold&) = delete;
    PumpHold& operator=(const PumpHold&) = delete;
};

}  // namespace

UiInputHold::UiInputHold()
{
    ui_backend_hold_begins();
    ++hold_depth;
}

UiInputHold::~UiInputHold()
{
    if (hold_depth == 1) ui_backend_drop_held_input();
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
    ui_backend_handle_waiting_events();
}

void ui_wait_keeping_painted(const std::function<void()>& work)
{
    const UiInputHold hold;
    std::exception_ptr failure;
    ui_backend_run_beside([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}
