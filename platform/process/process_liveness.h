#pragma once
// Whether another process still runs, for files named after the process that
// writes them.

#include <cstdint>

// This process's id.
std::uint32_t current_process_id();

// False only when no process with id `pid` is running any more; a process that
// cannot be asked (another user's) counts as running.
bool process_is_running(std::uint32_t pid);
