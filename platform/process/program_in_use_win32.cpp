#include <windows.h>

#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/process/program_in_use.h"

// Windows keeps a running program's file open as its image: asking for the
// file alone, to write, is refused with a sharing violation while any process
// runs it (or holds it open otherwise, which equally stops the replacement).
bool program_in_use(const std::string& path)
{
    const std::optional<std::u16string> wide = codepage_to_utf16(path, codepage_utf8);
    if (!wide || wide->empty()) return false;
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(wide->c_str()), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}
