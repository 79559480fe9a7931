#include "platform/process/file_replace.h"

#include <windows.h>

#include <thread>

#include "platform/codepage/wide_text_win32.h"

namespace {

// The errors of a target that a running program holds open.
bool target_is_locked(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

bool replace_file(const std::string& staged, const std::string& target, std::chrono::milliseconds locked_patience)
{
    const std::wstring from = wide_path(staged);
    const std::wstring to = wide_path(target);
    const auto give_up = std::chrono::steady_clock::now() + locked_patience;
    for (;;) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        // The time is checked after an attempt, so even zero patience gives one try; other errors
        // fail at once.
        if (!target_is_locked(::GetLastError()) || std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
