#include "platform/shell/shell.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Spawn attributes that give the new program default signal handling and an
// empty signal mask, whatever the caller has changed for itself.
class CleanSignals {
public:
    CleanSignals()
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~CleanSignals() { ::posix_spawnattr_destroy(&attributes_); }
    CleanSignals(const CleanSignals&) = delete;
    CleanSignals& operator=(const CleanSignals&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The caller's environment with each of `variables` set, as a spawn takes it.
class EnvironmentWith {
public:
    explicit EnvironmentWith(std::initializer_list<ProgramVariable> variables)
    {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            bool replaced = false;
            for (const ProgramVariable& variable : variables)
                replaced = replaced || names_variable(*entry, variable.name);
            if (!replaced) entries_.emplace_back(*entry);
        }
        for (const ProgramVariable& variable : variables)
            entries_.push_back(std::string(variable.name) + "=" + std::string(variable.value));
        for (std::string& entry : entries_) pointers_.push_back(entry.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() const { return pointers_.data(); }

private:
    static bool names_variable(std::string_view entry, std::string_view name)
    {
        return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
    }
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

bool spawn_detached(std::string_view file, std::string_view parameters, char* const* environment)
{
    std::string program(file);
    std::string argument(parameters);
    char* argv[] = {program.data(), argument.data(), nullptr};
    CleanSignals attributes;
    pid_t child = 0;
    // The child is not waited for: the caller goes on (or ends) at once, and
    // the started program outlives it.
    return ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environment) == 0;
}

}  // namespace

bool shell_open(std::string_view file, std::string_view parameters)
{
    return spawn_detached(file, parameters, environ);
}

bool shell_open_with_variable(std::string_view file, std::string_view parameters, std::string_view name,
                              std::string_view value)
{
    EnvironmentWith environment({{name, value}});
    return spawn_detached(file, parameters, environment.get());
}

WatchedStart start_watched(std::string_view file, std::initializer_list<ProgramVariable> variables,
                           const std::function<bool()>& came_up, std::chrono::milliseconds limit)
{
    std::string program(file);
    char* argv[] = {program.data(), nullptr};
    EnvironmentWith environment(variables);
    CleanSignals attributes;
    pid_t child = 0;
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environment.get());
    if (error != 0) return {WatchedStart::End::not_started, static_cast<std::uint32_t>(error)};

    const auto give_up = std::chrono::steady_clock::now() + limit;
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    WatchedStart result{WatchedStart::End::timed_out, 0};
    for (;;) {
        if (came_up()) {
            result = {WatchedStart::End::came_up, 0};
            break;
        }
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            // A program that gave its sign and then ended has come up all the same.
            if (came_up())
                result = {WatchedStart::End::came_up, 0};
            else if (WIFSIGNALED(status))
                result = {WatchedStart::End::crashed, static_cast<std::uint32_t>(WTERMSIG(status))};
            else
                result = {WatchedStart::End::exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
            break;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        // Wakes at the program's end at once, else after the look's interval.
        if (descriptor >= 0) {
            pollfd wake{descriptor, POLLIN, 0};
            ::poll(&wake, 1, 50);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (descriptor >= 0) ::close(descriptor);
    return result;
}

std::string program_variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
