#include "platform/process/process_liveness.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool process_is_running(std::uint32_t pid) { return !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH); }
