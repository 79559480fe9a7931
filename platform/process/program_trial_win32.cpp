#include <windows.h>

#include <algorithm>

#include "platform/process/program_trial.h"
#include "platform/process/wide_path_win32.h"

namespace {

// Exit statuses of this form are the system's exception codes: the program
// ended by an unhandled exception (an access violation, a stack overflow, ...).
bool is_exception_status(DWORD status) { return (status & 0xF0000000u) == 0xC0000000u; }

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
    // The program is named whole, so the system runs it by its content
    // whatever its file name ends in, and searches no folder for it.
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return {ProgramTrialResult::End::not_started, static_cast<std::uint32_t>(::GetLastError())};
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
    return result;
}
