#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/file/regular_file.h"

namespace {

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

}  // namespace

RegularFileRead read_regular_file(const std::string& path, std::size_t max_bytes)
{
    using Failure = RegularFileRead::Failure;
    const std::optional<std::u16string> wide = codepage_to_utf16(path, codepage_utf8);
    if (!wide || wide->empty()) return {Failure::missing, {}};
    const auto* name = reinterpret_cast<const wchar_t*>(wide->c_str());
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; its attributes tell it apart.
    const DWORD attributes = ::GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {Failure::not_regular, {}};
    const HandleCloser file{::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {Failure::missing, {}};
        // A busy pipe answers so instead of opening.
        if (error == ERROR_PIPE_BUSY) return {Failure::not_regular, {}};
        return {Failure::unreadable, {}};
    }
    // Pipes and devices (CON, NUL, COM1) are no files to read settings from.
    if (::GetFileType(file.handle) != FILE_TYPE_DISK) return {Failure::not_regular, {}};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.handle, &size) || size.QuadPart < 0) return {Failure::unreadable, {}};
    if (static_cast<unsigned long long>(size.QuadPart) > max_bytes) return {Failure::too_large, {}};

    RegularFileRead read;
    read.bytes.resize(max_bytes + 1);
    std::size_t have = 0;
    while (have < read.bytes.size()) {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(read.bytes.size() - have, 1u << 20));
        if (!::ReadFile(file.handle, read.bytes.data() + have, ask, &got, nullptr)) return {Failure::unreadable, {}};
        if (got == 0) break;
        have += got;
    }
    if (have > max_bytes) return {Failure::too_large, {}};
    read.bytes.resize(have);
    return read;
}
