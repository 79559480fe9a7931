#include "platform/process/program_trial.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none, then the wait looks at the process now and then.
int process_descriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

// True when the process has ended before `give_up`; its status is then in `status`.
bool wait_until(pid_t pid, std::chrono::steady_clock::time_point give_up, int& status)
{
    const int descriptor = process_descriptor(pid);
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (descriptor >= 0) ::close(descriptor);
            return false;
        }
        if (descriptor >= 0) {
            pollfd wake{descriptor, POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (descriptor >= 0) ::close(descriptor);
    return true;
}

}  // namespace

ProgramTrialResult run_program_trial(const std::string& path, std::string_view argument,
                                     std::chrono::milliseconds limit)
{
    const std::string argument_text(argument);
    char* arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument_text.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn, not its path-searching sibling: a file the kernel cannot
    // run is refused (the spawn reports the failed exec), never handed to a
    // shell as a script.
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0) return {ProgramTrialResult::End::not_started, static_cast<std::uint32_t>(error)};

    int status = 0;
    if (!wait_until(pid, std::chrono::steady_clock::now() + limit, status)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return {ProgramTrialResult::End::timed_out, 0};
    }
    if (WIFSIGNALED(status)) return {ProgramTrialResult::End::crashed, static_cast<std::uint32_t>(WTERMSIG(status))};
    return {ProgramTrialResult::End::exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}
