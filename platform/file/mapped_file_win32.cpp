#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/file/mapped_file.h"

namespace {

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

}  // namespace

struct MappedFile::Mapping {
    const void* view;
    ~Mapping() { ::UnmapViewOfFile(view); }
};

MappedFile::MappedFile(const std::string& path)
{
    const std::optional<std::u16string> wide = codepage_to_utf16(path, codepage_utf8);
    if (!wide || wide->empty()) return;
    // Others may read the file meanwhile but not change or remove it.
    const HandleCloser file{::CreateFileW(reinterpret_cast<const wchar_t*>(wide->c_str()), GENERIC_READ,
                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE || ::GetFileType(file.handle) != FILE_TYPE_DISK) return;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.handle, &size) || size.QuadPart <= 0) return;
    // A 32-bit program cannot map more than its address space holds.
    if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) return;
    const HandleCloser section{::CreateFileMappingW(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr)};
    if (section.handle == nullptr) return;
    // The view keeps the section alive after both handles are closed.
    const void* view = ::MapViewOfFile(section.handle, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) return;
    mapping_.reset(new Mapping{view});
    data_ = static_cast<const unsigned char*>(view);
    size_ = static_cast<std::size_t>(size.QuadPart);
}

MappedFile::~MappedFile() = default;
