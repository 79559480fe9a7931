#include "platform/shell/shell.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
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

}  // namespace

namespace {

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
    const std::string prefix = std::string(name) + "=";
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(prefix)) entries.emplace_back(*entry);
    }
    entries.push_back(prefix + std::string(value));
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    return spawn_detached(file, parameters, environment.data());
}
