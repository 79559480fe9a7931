#pragma once
// For Windows test programs under wine that work with Linux programs: the
// same file under both names, and Unix shell commands run to completion.
// wine starts a Unix program named on a CreateProcess command line, but its
// process handle cannot be waited on, so the end of a command shows as a
// status file the shell writes last.

#include <string>

// The Unix path of a Windows path (the file need not exist yet); empty when
// wine cannot map it.
std::string unix_path(const std::string& windows_path);
// The Windows path (drive letter form) of a Unix path; empty when unmappable.
std::string windows_path(const std::string& unix_path);
// The text in single quotes for /bin/sh.
std::string shell_quoted(const std::string& text);

struct UnixCommandResult {
    int status = -1;     // the exit status; -1 when it did not end within the limit
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the script with /bin/sh (standard input from /dev/null) and waits for it.
UnixCommandResult run_unix_command(const std::string& script, int limit_seconds = 60);

// Starts `/bin/sh <script file>` without waiting (its standard input is
// /dev/null: wine hands a Unix program no Windows pipe). False when wine could
// not start it.
bool start_unix_shell(const std::string& script_file);
