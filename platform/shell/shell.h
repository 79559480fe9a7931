#pragma once
// Starting another program: the program file and one parameter text, without
// waiting for the program and without looking at what it does.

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

// What the platform appends to a program's name to make its file name.
#ifdef _WIN32
inline constexpr std::string_view executable_suffix = ".exe";
#else
inline constexpr std::string_view executable_suffix = "";
#endif
