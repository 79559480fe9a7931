#pragma once
// Reading a small file that a user names in the settings (the settings file,
// a CA file). Only a regular file is read, and only up to a stated size: a
// FIFO, a device or a folder in its place would block the reader or feed it
// without end, and a huge file would be held in memory whole.

#include <cstddef>
#include <string>

struct RegularFileRead {
    // Why nothing was read: missing, not a regular file, too large, unreadable.
    enum class Failure { none, missing, not_regular, too_large, unreadable };

    Failure failure = Failure::none;
    std::string bytes;  // the file's bytes when failure is none
};

// Reads the file at `path` when it is a regular file of at most `max_bytes`.
// `path` is a file-system path (file_system_path.h). Never waits for another program: a
// FIFO is opened without blocking and refused.
RegularFileRead read_regular_file(const std::string& path, std::size_t max_bytes);

// What went wrong, in a few English words for a diagnostic line ("is not a
// regular file", ...); empty for Failure::none.
const char* regular_file_failure_text(RegularFileRead::Failure failure);
