#include "platform/process/program_in_use.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

// Every process's /proc/<pid>/exe names the file it runs: the same device and
// inode as the target means the target is being run (under any path or link).
bool program_in_use(const std::string& path)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    const std::unique_ptr<DIR, DirectoryCloser> processes(::opendir("/proc"));
    if (!processes) return false;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(processes.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == self) continue;
        struct stat running {};
        // Processes of other users cannot be looked into; they are not ours to wait for.
        if (::stat(("/proc/" + std::string(entry->d_name) + "/exe").c_str(), &running) != 0) continue;
        if (running.st_dev == target.st_dev && running.st_ino == target.st_ino) return true;
    }
    return false;
}
