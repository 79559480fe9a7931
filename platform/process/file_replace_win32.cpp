/*
 * Renames the staged file over the target through the wide-character call, trying again every 100
 * ms while the failure looks like a lock and the patience lasts.
 */
#include "platform/process/file_replace.h"

#include <windows.h>

#include <thread>

namespace {

std::wstring wide_path(const std::string& utf8)
{
    // This call only measures. The size is passed explicitly, so the length counts no terminating
    // null.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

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
