/*
 * Lets a Windows test program under wine run shell scripts and exchange files with them. Paths are
 * translated by two functions looked up in wine's kernel32 at run time, and where these do not
 * exist the translations come back empty. A command runs through files in a scratch folder: the
 * script and a wrapper are written there, the wrapper is started with the Unix shell, and the
 * folder is polled until a status file shows up. Only then are the status and both output files
 * read.
 */
#include "tests/sim/wine_unix.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/scratch_folder.h"
#include "tests/sim/sim_harness.h"

namespace {

// wine's own path mapping, exported by its kernel32; the returned buffers are
// on the process heap.
using ToUnix = char* (*)(const wchar_t*);
using ToDos = wchar_t* (*)(const char*);

// Looked up at run time because Windows' own kernel32 lacks these exports; the result is then
// null.
void* kernel32_export(const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name));
}

// The length is passed explicitly, so no terminator is counted and an empty text gives an empty
// result.
std::wstring wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Here -1 makes the size include the terminator: "abc" gives 4 and a string of 3. A size of 1 is
// an empty text and 0 a failure, and both return empty.
std::string narrow(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

std::string unix_path(const std::string& windows_path)
{
    static const auto to_unix = reinterpret_cast<ToUnix>(kernel32_export("wine_get_unix_file_name"));
    if (!to_unix || windows_path.empty()) return {};
    if (char* mapped = to_unix(wide(windows_path).c_str())) {
        std::string path = mapped;
        ::HeapFree(::GetProcessHeap(), 0, mapped);
        return path;
    }
    // wine maps a missing last name only: map the folder and add the rest.
    const size_t slash = windows_path.find_last_of("/\\");
    // Ends the recursion at the drive root: in "C:/new" the slash is at index 2, so the result is
    // empty. For "C:/a/new" it is at 4, and "C:/a" is mapped before "/new" is added.
    if (slash == std::string::npos || slash < 3) return {};
    const std::string folder = unix_path(windows_path.substr(0, slash));
    return folder.empty() ? std::string() : folder + "/" + windows_path.substr(slash + 1);
}

std::string windows_path(const std::string& unix_path)
{
    static const auto to_dos = reinterpret_cast<ToDos>(kernel32_export("wine_get_dos_file_name"));
    if (!to_dos || unix_path.empty()) return {};
    wchar_t* mapped = to_dos(unix_path.c_str());
    if (!mapped) return {};
    std::string path = narrow(mapped);
    ::HeapFree(::GetProcessHeap(), 0, mapped);
    return path;
}

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool start_unix_shell(const std::string& script_file)
{
    // CreateProcessW may write to its command line, so it needs a modifiable buffer. The double
    // quotes keep a path with blanks in one argument.
    std::wstring command = L"/bin/sh \"" + wide(unix_path(script_file)) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

UnixCommandResult run_unix_command(const std::string& script, int limit_seconds)
{
    ScratchFolder folder("marvoli-unix");
    const std::string unix_folder = unix_path(folder.path());
    // The temporary stream closes the file at the end of the statement, before the shell starts.
    // Binary mode keeps the line ends as plain \n, since the shell would take a \r as part of the
    // command.
    std::ofstream(folder.path() + "/command.sh", std::ios::binary) << script;
    // The status file appears complete or not at all.
    std::ofstream(folder.path() + "/run.sh", std::ios::binary) << "cd " << shell_quoted(unix_folder) << " || exit 1\n"
                                                               << "/bin/sh command.sh >output 2>errors </dev/null\n"
                                                               << "echo $? >status.tmp && mv status.tmp status\n";
    UnixCommandResult result;
    // From here on, each early return leaves the status at -1 and both texts empty.
    if (unix_folder.empty() || !start_unix_shell(folder.path() + "/run.sh")) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (!std::filesystem::exists(folder.path() + "/status")) {
        if (std::chrono::steady_clock::now() > deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wrapper writes the status after the script has ended, so the output files are read last.
    // A script ending with "exit 3" leaves "3\n" here, which atoi turns into 3.
    result.status = std::atoi(read_file(folder.path() + "/status").c_str());
    result.output = read_file(folder.path() + "/output");
    result.errors = read_file(folder.path() + "/errors");
    return result;
}
