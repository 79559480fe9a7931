#include "platform/shell/shell.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <string>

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

}  // namespace

bool shell_open(std::string_view file, std::string_view parameters)
{
    std::string program(file);
    std::string argument(parameters);
    char* argv[] = {program.data(), argument.data(), nullptr};
    CleanSignals attributes;
    pid_t child = 0;
    // The child is not waited for: the caller goes on (or ends) at once, and
    // the started program outlives it.
    return ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environ) == 0;
}
