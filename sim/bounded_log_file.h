#pragma once
// An append-only file of text lines that keeps only the newest ones. When the
// file would pass half of either bound, it becomes PATH.1 (replacing the one
// before) and a new file starts: the two files together hold at most
// `max_lines` lines and `max_bytes` bytes, and always the newest half of that.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct LogBounds {
    std::size_t max_lines = 0;
    std::uint64_t max_bytes = 0;
};

class BoundedLogFile {
public:
    BoundedLogFile() = default;
    ~BoundedLogFile();
    BoundedLogFile(const BoundedLogFile&) = delete;
    BoundedLogFile& operator=(const BoundedLogFile&) = delete;

    // Opens the file to append to what it holds (mode 0600 when made, never
    // through a symbolic link). False when it cannot be opened.
    bool open(const std::string& path, LogBounds bounds);
    // Appends one line, which ends with '\n'. Not thread-safe.
    void append(std::string_view line);

private:
    bool open_file(bool truncate);
    void start_new_file();

    std::string path_;
    LogBounds bounds_;
    int fd_ = -1;
    std::size_t lines_ = 0;    // in the current file
    std::uint64_t bytes_ = 0;  // in the current file
};
