#include <optional>
#include <thread>

#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_input_hold_backend.h"
#include "platform/ui/ui_toolkit.h"
#include "platform/ui/ui_win32.h"

namespace {

// When the last message box opened during the hold returned, if one did.
std::optional<DWORD> box_returned_at;

// Whether the message came at or after the tick count `moment` (which wraps).
bool came_since(const MSG& message, DWORD moment) { return static_cast<LONG>(message.time - moment) >= 0; }

}  // namespace

// Keyboard and mouse messages waiting in the thread's queue are taken and
// thrown away; paint, timer and posted work stay queued. After a message box,
// only what came since it returned goes: the box may return well after it left
// the screen (wine waits up to 2 s for the window to be withdrawn when no window
// manager answers), and what the user did once it had gone was meant for the
// window. The queue is in the order of arrival, so that is what comes first.
void ui_backend_drop_held_input()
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

void ui_backend_hold_begins() {}

void ui_note_message_box_returned()
{
    if (ui_input_held()) box_returned_at = GetTickCount();
}

void ui_backend_handle_waiting_events() { ui_pump_waiting_messages(); }

void ui_backend_run_beside(const std::function<void()>& work)
{
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread helper([&] {
        work();
        SetEvent(done);
    });
    // Wakes for every message (painting, timers, work handed over) and for the end of the work.
    while (MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0)
        ui_pump_waiting_messages();
    helper.join();
    CloseHandle(done);
    ui_pump_waiting_messages();
}
