#pragma once
// A whole file's bytes, mapped read-only from disk, for a check that needs
// them all at once without holding a copy in memory.

#include <cstddef>
#include <memory>
#include <string>

class MappedFile {
public:
    // `path` is a file-system path (file_system_path.h).
    // Empty when the file cannot be opened, is not a regular file, is empty
    // or cannot be mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    struct Mapping;
    std::unique_ptr<Mapping> mapping_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};
