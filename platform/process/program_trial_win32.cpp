#include <windows.h>

#include <algorithm>

#include "platform/codepage/wide_text_win32.h"
#include "platform/process/program_trial.h"

namespace {

// Exit statuses of this form are the system's exception codes: the program
// ended by an unhandled exception (an access violation, a stack overflow, ...).
bool is_exception_status(DWORD status) { return (status & 0xF0000000u) == 0xC0000000u; }

// Waits, for at most `patience`, until no process holds the program file any
// more: an ended program's image, or a crash report reading it, can keep it a
// moment longer, and the caller goes on to move or remove the file. Only an
// open for writing is refused while the image is still mapped.
void wait_until_released(const std::wstring& program, std::chrono::milliseconds patience)
{
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const HANDLE file =
            ::CreateFileW(program.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            std::chrono::steady_clock::now() >= give_up)
            return;
        ::Sleep(20);
    }
}

}  // namespace

ProgramTrialResult run_program_trial(const std::string& path, std::string_view argument,
                                     std::chrono::milliseconds limit)
{
    std::wstring program = wide_path(path);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    // The program's own path first, quoted, as every program expects its command line.
    std::wstring command_line = L"\"" + program + L"\" " + wide_path(std::string(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program inherits the error mode: without these flags a crash would
    // wait in the system's error report (or a debugger) until the limit,
    // holding the program file open.
    const UINT error_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The program is named whole, so the system runs it by its content
    // whatever its file name ends in, and searches no folder for it.
    const bool started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    const DWORD start_error = ::GetLastError();
    ::SetErrorMode(error_mode);
    if (!started) return {ProgramTrialResult::End::not_started, static_cast<std::uint32_t>(start_error)};
    ::CloseHandle(process.hThread);

    ProgramTrialResult result{};
    const DWORD wait = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count()));
    DWORD status = 0;
    if (wait != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        result = {ProgramTrialResult::End::timed_out, 0};
    } else if (::GetExitCodeProcess(process.hProcess, &status) && is_exception_status(status)) {
        result = {ProgramTrialResult::End::crashed, status};
    } else {
        result = {ProgramTrialResult::End::exited, status};
    }
    ::CloseHandle(process.hProcess);
    wait_until_released(program, std::chrono::seconds(5));
    return result;
}
