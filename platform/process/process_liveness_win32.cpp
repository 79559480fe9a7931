#include "platform/process/process_liveness.h"

#include <windows.h>

std::uint32_t current_process_id() { return ::GetCurrentProcessId(); }

bool process_is_running(std::uint32_t pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        // No such process; a process of another user is refused instead.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exit_code = 0;
    const bool running = ::GetExitCodeProcess(process, &exit_code) == 0 || exit_code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}
