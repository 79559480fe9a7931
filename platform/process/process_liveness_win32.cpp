#include "platform/process/process_liveness.h"

#include <windows.h>

std::uint32_t current_process_id() { return ::GetCurrentProcessId(); }

bool process_is_running(std::uint32_t pid)
{
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        // No such process; a process that cannot be asked is refused otherwise.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return !ended;
}
