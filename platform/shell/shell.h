#pragma once
// Starting another program: the program file and one parameter text, without
// waiting for the program and without looking at what it does.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Starts the program at `file` (a file-system path, platform/file/file_system_path.h) with
// `parameters` (a GBK text) exactly as given, an empty text included, in the caller's working directory and
// environment. Where programs take one command line the parameters follow the quoted program path on it unchanged;
// elsewhere they are the program's one argument. Returns at once: true when the program was started, false when it
// could not be (no such file, not executable, no resources).
bool shell_open(std::string_view file, std::string_view parameters);

// The same, with the variable `name` set to `value` in the started program's
// environment only; the caller's environment stays as it is.
bool shell_open_with_variable(std::string_view file, std::string_view parameters, std::string_view name,
                              std::string_view value);

// One variable of a started program's environment (GBK texts).
struct ProgramVariable {
    std::string_view name;
    std::string_view value;
};

// How a watched start ended (start_watched).
struct WatchedStart {
    enum class End {
        came_up,      // the caller's sign came; the program runs on by itself
        exited,       // ended by itself first; `code` is its exit status
        crashed,      // ended by a signal (`code`) or, on Windows, an exception status in `code`
        timed_out,    // neither within the limit: ended by force
        not_started,  // could not be started (`code`: the system's error)
    };
    End end = End::not_started;
    std::uint32_t code = 0;
};

// Starts the program at `file` (a file-system path) without parameters, with
// `variables` set in its environment only, and waits until `came_up()` holds
// (looked at every 50 ms and once more when the program ends), the program
// ends, or `limit` passes; past the limit the program is ended by force and
// waited for. A crash ends the program at once, without the system's crash
// report. `came_up` that holds at once makes this a plain start.
WatchedStart start_watched(std::string_view file, std::initializer_list<ProgramVariable> variables,
                           const std::function<bool()>& came_up, std::chrono::milliseconds limit);

// The variable `name` of this program's environment as a GBK text, whatever
// the system's code page; empty when it is not set.
std::string program_variable(const char* name);

// What the platform appends to a program's name to make its file name.
#ifdef _WIN32
inline constexpr std::string_view executable_suffix = ".exe";
#else
inline constexpr std::string_view executable_suffix = "";
#endif
