#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

RegularFileRead read_regular_file(const std::string& path, std::size_t max_bytes)
{
    using Failure = RegularFileRead::Failure;
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {Failure::missing, {}};
        // A directory opens on Linux; a FIFO or socket that cannot be opened is no file either.
        struct stat entry {};
        if (::stat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) return {Failure::not_regular, {}};
        return {Failure::unreadable, {}};
    }
    struct stat entry {};
    if (::fstat(file.fd, &entry) != 0) return {Failure::unreadable, {}};
    if (!S_ISREG(entry.st_mode)) return {Failure::not_regular, {}};
    if (static_cast<unsigned long long>(entry.st_size) > max_bytes) return {Failure::too_large, {}};

    // The file may grow while it is read: one byte beyond the cap tells.
    RegularFileRead read;
    read.bytes.resize(max_bytes + 1);
    std::size_t have = 0;
    while (have < read.bytes.size()) {
        const ssize_t got = ::read(file.fd, read.bytes.data() + have, read.bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {Failure::unreadable, {}};
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    if (have > max_bytes) return {Failure::too_large, {}};
    read.bytes.resize(have);
    return read;
}
