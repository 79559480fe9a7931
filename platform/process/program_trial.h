#pragma once
// Running a program to see whether it comes up and ends well: started with one
// argument, waited for up to a limit, ended by force past it. The program's
// output goes where the caller's goes.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct ProgramTrialResult {
    enum class End {
        exited,       // ended by itself; `code` is its exit status
        crashed,      // ended by a signal (`code` is its number) or, on Windows, an exception status in `code`
        timed_out,    // still running at the limit: ended by force
        not_started,  // not a program this machine can start (`code`: the system's error)
    };
    End end = End::not_started;
    std::uint32_t code = 0;

    bool passed() const { return end == End::exited && code == 0; }
};

// Starts the program file `path` (a file-system path) with the single argument
// `argument` and waits until it ends or `limit` has passed. The caller's
// environment and working directory go with it.
ProgramTrialResult run_program_trial(const std::string& path, std::string_view argument,
                                     std::chrono::milliseconds limit);
