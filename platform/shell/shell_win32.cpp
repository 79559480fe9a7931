// <windows.h> first: the other system headers build on its types.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/shell/shell.h"

namespace {

std::optional<std::wstring> to_wide(std::string_view text, std::uint32_t code_page)
{
    const std::optional<std::u16string> units = codepage_to_utf16(text, code_page);
    if (!units) return std::nullopt;
    return std::wstring(units->begin(), units->end());
}

// The program's path with the platform's own separator, which every program
// starter understands.
std::optional<std::wstring> program_path(std::string_view file)
{
    std::optional<std::wstring> path = to_wide(file, codepage_utf8);
    if (!path || path->empty()) return std::nullopt;
    std::replace(path->begin(), path->end(), L'/', L'\\');
    return path;
}

// COM for the calling thread while the shell works, as the shell asks of its
// callers; a thread that already has it keeps what it has.
class ComForThisCall {
public:
    ComForThisCall()
        : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {
    }
    ~ComForThisCall()
    {
        if (initialized_) ::CoUninitialize();
    }
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;

private:
    bool initialized_;
};

// The name of one "name=value" entry of an environment block. Entries the
// system keeps for drive folders start with "=", which belongs to the name.
std::wstring_view entry_name(std::wstring_view entry)
{
    const std::size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals == std::wstring_view::npos ? entry.size() : equals);
}

bool same_name(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

// The caller's environment with each of `variables` set, as a block of
// zero-ended entries ended by an empty one. Names compare without regard to
// case, and the block stays sorted by name as the system expects.
std::wstring environment_with(const std::vector<std::pair<std::wstring, std::wstring>>& variables)
{
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const bool replaced = std::any_of(variables.begin(), variables.end(), [entry](const auto& variable) {
                return same_name(entry_name(entry), variable.first);
            });
            if (!replaced) entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : variables) {
        std::wstring added = name + L"=" + value;
        const auto place = std::upper_bound(entries.begin(), entries.end(), added, [](const auto& a, const auto& b) {
            return name_before(entry_name(a), entry_name(b));
        });
        entries.insert(place, std::move(added));
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The variables in the system's text; nothing when one cannot be carried.
std::optional<std::vector<std::pair<std::wstring, std::wstring>>> wide_variables(
    std::initializer_list<ProgramVariable> variables)
{
    std::vector<std::pair<std::wstring, std::wstring>> wide;
    for (const ProgramVariable& variable : variables) {
        const std::optional<std::wstring> name = to_wide(variable.name, codepage_gbk);
        const std::optional<std::wstring> value = to_wide(variable.value, codepage_gbk);
        if (!name || !value || name->empty() || name->find(L'=') != std::wstring::npos) return std::nullopt;
        wide.emplace_back(*name, *value);
    }
    return wide;
}

// Starts `path` with `command_line` and the environment block `environment`,
// shown as usual; false when it could not be started.
bool start_with_environment(const std::wstring& path, std::wstring command_line, std::wstring environment,
                            PROCESS_INFORMATION& started)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    return ::CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                            environment.data(), nullptr, &startup, &started) != FALSE;
}

// Exit statuses of this form are the system's exception codes.
bool is_exception_status(DWORD status) { return (status & 0xF0000000u) == 0xC0000000u; }

}  // namespace

bool shell_open(std::string_view file, std::string_view parameters)
{
    const std::optional<std::wstring> path = program_path(file);
    const std::optional<std::wstring> arguments = to_wide(parameters, codepage_gbk);
    if (!path || !arguments) return false;
    const ComForThisCall com;
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // Started before the call returns, and no error box of the shell's own:
    // the caller reports a failure in its words.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = path->c_str();
    request.lpParameters = arguments->c_str();
    request.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&request) != FALSE;
}

// The shell has no way to give one program an environment of its own, and
// changing the caller's environment around the call would show the variable to
// every other thread of the caller meanwhile (the window's, the downloads'),
// lock or no lock, since they read the environment without it. Starting the
// program directly with an environment block of its own touches nothing of the
// caller's; for a program file the shell's "open" does the same start, with the
// same command line: the quoted path, then the parameters.
bool shell_open_with_variable(std::string_view file, std::string_view parameters, std::string_view name,
                              std::string_view value)
{
    const std::optional<std::wstring> path = program_path(file);
    const std::optional<std::wstring> arguments = to_wide(parameters, codepage_gbk);
    const auto variables = wide_variables({{name, value}});
    if (!path || !arguments || !variables) return false;

    std::wstring command_line = L"\"" + *path + L"\"";
    if (!arguments->empty()) command_line += L" " + *arguments;
    PROCESS_INFORMATION started{};
    if (!start_with_environment(*path, std::move(command_line), environment_with(*variables), started)) return false;
    // The program is not waited for: it outlives the caller.
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

WatchedStart start_watched(std::string_view file, std::initializer_list<ProgramVariable> variables,
                           const std::function<bool()>& came_up, std::chrono::milliseconds limit)
{
    const std::optional<std::wstring> path = program_path(file);
    const auto wide = wide_variables(variables);
    if (!path || !wide) return {WatchedStart::End::not_started, ERROR_INVALID_PARAMETER};
    // The program inherits the error mode: without it a crash would wait in
    // the system's error report until the limit.
    const UINT error_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    PROCESS_INFORMATION started{};
    const bool ok = start_with_environment(*path, L"\"" + *path + L"\"", environment_with(*wide), started);
    const DWORD start_error = ::GetLastError();
    ::SetErrorMode(error_mode);
    if (!ok) return {WatchedStart::End::not_started, static_cast<std::uint32_t>(start_error)};
    ::CloseHandle(started.hThread);

    const auto give_up = std::chrono::steady_clock::now() + limit;
    WatchedStart result{WatchedStart::End::timed_out, 0};
    for (;;) {
        if (came_up()) {
            result = {WatchedStart::End::came_up, 0};
            break;
        }
        // Wakes at the program's end at once, else after the look's interval.
        if (::WaitForSingleObject(started.hProcess, 50) == WAIT_OBJECT_0) {
            DWORD status = 0;
            ::GetExitCodeProcess(started.hProcess, &status);
            // A program that gave its sign and then ended has come up all the same.
            if (came_up())
                result = {WatchedStart::End::came_up, 0};
            else
                result = {is_exception_status(status) ? WatchedStart::End::crashed : WatchedStart::End::exited, status};
            break;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            ::TerminateProcess(started.hProcess, 1);
            ::WaitForSingleObject(started.hProcess, INFINITE);
            break;
        }
    }
    ::CloseHandle(started.hProcess);
    return result;
}

std::string program_variable(const char* name)
{
    const std::optional<std::wstring> wide_name = to_wide(name, codepage_gbk);
    if (!wide_name) return {};
    // The program's own copy of the environment, in UTF-16: the C library's
    // narrow copy holds the system's code page, which need not be GBK.
    const DWORD length = ::GetEnvironmentVariableW(wide_name->c_str(), nullptr, 0);
    if (length == 0) return {};
    std::wstring value(length, L'\0');
    value.resize(::GetEnvironmentVariableW(wide_name->c_str(), value.data(), length));
    const std::optional<std::string> text = utf16_to_codepage(std::u16string(value.begin(), value.end()), codepage_gbk);
    return text.value_or("");
}
