/*
 * Appends lines to a file while counting its lines and bytes, and changes files before a line
 * would pass half of either bound. open counts what the file already holds, append decides from
 * the counts whether to call start_new_file, and open_file resets them together with the
 * descriptor. While no file is open, append drops its lines silently.
 */
#include "sim/bounded_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the rest goes out on the next pass; a call
        // interrupted by a signal is repeated.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

BoundedLogFile::~BoundedLogFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool BoundedLogFile::open(const std::string& path, LogBounds bounds)
{
    path_ = path;
    bounds_ = bounds;
    if (!open_file(false)) return false;
    // What an earlier run left counts towards the bounds.
    char buffer[1 << 16];
    ssize_t got = 0;
    // bytes_ doubles as the read position, so it ends up as the file's size.
    while ((got = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes_))) > 0) {
        lines_ += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
        bytes_ += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool BoundedLogFile::open_file(bool truncate)
{
    if (fd_ >= 0) ::close(fd_);
    // Readable too, to count what an earlier run left.
    const int flags = O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    fd_ = ::open(path_.c_str(), flags, 0600);
    lines_ = 0;
    bytes_ = 0;
    return fd_ >= 0;
}

void BoundedLogFile::start_new_file()
{
    // Without the rename the file is emptied instead: the bounds hold either way.
    const bool moved = std::rename(path_.c_str(), (path_ + ".1").c_str()) == 0;
    open_file(!moved);
}

void BoundedLogFile::append(std::string_view line)
{
    if (fd_ < 0) return;
    const std::size_t line_limit = std::max<std::size_t>(bounds_.max_lines / 2, 1);
    const std::uint64_t byte_limit = bounds_.max_bytes / 2;
    if (lines_ > 0 && (lines_ + 1 > line_limit || bytes_ + line.size() > byte_limit)) {
        start_new_file();
        if (fd_ < 0) return;
    }
    if (!write_all(fd_, line)) return;
    ++lines_;
    bytes_ += line.size();
}
