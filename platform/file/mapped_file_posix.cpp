#include "platform/file/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct MappedFile::Mapping {
    void* address;
    std::size_t length;
    ~Mapping() { ::munmap(address, length); }
};

MappedFile::MappedFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto length = static_cast<std::size_t>(status.st_size);
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address != MAP_FAILED) {
            mapping_.reset(new Mapping{address, length});
            data_ = static_cast<const unsigned char*>(address);
            size_ = length;
        }
    }
    // The mapping keeps the file's pages; the descriptor is not needed for it.
    ::close(descriptor);
}

MappedFile::~MappedFile() = default;
