#pragma once
// A private X display for tests: starts Xvfb on a display number it picks
// itself (-displayfd), runs programs on it, and stops everything at the end.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class XSession {
public:
    XSession();   // starts Xvfb; display() is empty when that failed
    ~XSession();  // stops the programs started through it, then Xvfb
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }

    // Starts a program with DISPLAY set to this session; its pid, or -1. Its
    // error output goes to `error_file` when one is named, else to this program's.
    pid_t start(const std::vector<std::string>& argv, const std::string& error_file = {});
    // The exit status of a program that start() began, once it has ended (128 +
    // the signal's number when a signal ended it); none when it still runs after
    // `limit`. An ended program is forgotten.
    std::optional<int> wait_for_end(pid_t pid, std::chrono::milliseconds limit);
    // Stops a program that start() began, and forgets it (its pid may be reused later).
    void stop(pid_t pid);
    // Runs a command (through the shell, with DISPLAY set) under a time limit; its output.
    std::string run(const std::string& command, int seconds = 20) const;

private:
    pid_t xvfb_ = -1;
    std::string display_;
    std::vector<pid_t> programs_;
};

// Asks a child process to end (SIGTERM, SIGKILL after 5 s) and reaps it; returns at
// once for a pid that is not a living child of this process.
void stop_process(pid_t pid);
