#include <exception>
#include <optional>
#include <thread>

#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_toolkit.h"
#include "platform/ui/ui_win32.h"

namespace {

int hold_depth = 0;
// When the last message box opened during the hold returned, if one did.
std::optional<DWORD> box_returned_at;

// A hold that does not drain at its end: the pump's, which handles everything
// that is there itself and leaves later input to the next pump or an outer hold.
class PumpHold {
public:
    PumpHold() { ++hold_depth; }
    ~PumpHold() { --hold_depth; }
    PumpHold(const PumpHold&) = delete;
    PumpHold& operator=(const PumpHold&) = delete;
};

// Whether the message came at or after the tick count `moment` (which wraps).
bool came_since(const MSG& message, DWORD moment) { return static_cast<LONG>(message.time - moment) >= 0; }

// Keyboard and mouse messages waiting in the thread's queue are taken and
// thrown away; paint, timer and posted work stay queued. After a message box,
// only what came since it returned goes: the box may return well after it left
// the screen (wine waits up to 2 s for the window to be withdrawn when no window
// manager answers), and what the user did once it had gone was meant for the
// window. The queue is in the order of arrival, so that is what comes first.
void drop_input_received_so_far()
{
    struct Range {
        UINT first, last;
    };
    static constexpr Range input_ranges[] = {
        {WM_KEYFIRST, WM_KEYLAST},
        {WM_MOUSEFIRST, WM_MOUSELAST},
        {WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK},
        {WM_NCXBUTTONDOWN, WM_NCXBUTTONDBLCLK},
    };
    MSG message;
    for (const Range& range : input_ranges)
        while (PeekMessageW(&message, nullptr, range.first, range.last, PM_NOREMOVE) &&
               (!box_returned_at || came_since(message, *box_returned_at)))
            PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE);
    box_returned_at.reset();
}

}  // namespace

UiInputHold::UiInputHold() { ++hold_depth; }

UiInputHold::~UiInputHold()
{
    if (hold_depth == 1) drop_input_received_so_far();
    --hold_depth;
}

bool ui_input_held() { return hold_depth > 0; }

void ui_note_message_box_returned()
{
    if (hold_depth > 0) box_returned_at = GetTickCount();
}

void ui_process_pending_events()
{
    // A caller may come after every few bytes of its work: the queue is looked
    // at no more often than a screen refresh would show a change.
    static RateLimit limit(std::chrono::milliseconds(10));
    if (!limit.due()) return;
    const PumpHold hold;
    ui_pump_waiting_messages();
}

void ui_wait_keeping_painted(const std::function<void()>& work)
{
    const UiInputHold hold;
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(done);
    });
    // Wakes for every message (painting, timers, work handed over) and for the end of the work.
    while (MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0)
        ui_pump_waiting_messages();
    helper.join();
    CloseHandle(done);
    ui_pump_waiting_messages();
    if (failure) std::rethrow_exception(failure);
}
