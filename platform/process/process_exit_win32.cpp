#include "platform/process/process_exit.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {

// The run time has no quick exit here: a fixed table, filled at start-up.
constexpr int clean_up_slots = 8;
void (*clean_ups[clean_up_slots])() = {};
std::atomic<int> clean_up_count{0};

}  // namespace

bool at_process_end_now(void (*clean_up)())
{
    const int slot = clean_up_count.fetch_add(1);
    if (slot >= clean_up_slots) return false;
    clean_ups[slot] = clean_up;
    return true;
}

// No signal asks a process here to end: a closed window ends it through
// end_process_now, and a killed one runs nothing.
bool at_process_end_early(void (*clean_up)()) { return at_process_end_now(clean_up); }

void end_process_now(int status)
{
    for (int slot = std::min(clean_up_count.load(), clean_up_slots) - 1; slot >= 0; --slot)
        if (clean_ups[slot] != nullptr) clean_ups[slot]();
    // Ends every thread where it stands, without the run time's exit handlers.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    ::ExitProcess(static_cast<UINT>(status));
}
