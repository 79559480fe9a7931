#include <windows.h>

#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/file/file_probe.h"

// The directory search itself: it takes either separator, matches wildcards in
// the last component (case-insensitively, as every name lookup here) and
// reports the first entry in the folder's own order.
bool first_found_is_file(std::string_view path)
{
    const std::optional<std::u16string> wide = codepage_to_utf16(path, codepage_gbk);
    if (!wide || wide->empty()) return false;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(reinterpret_cast<const wchar_t*>(wide->c_str()), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
