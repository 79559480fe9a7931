#include <windows.h>

#include "platform/codepage/codepage.h"
#include "platform/program/program_folder.h"

std::string running_program_folder()
{
    // Long paths need more than MAX_PATH; the name is cut when the buffer is full.
    std::u16string path(32768, u'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const auto separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return {};
    return utf16_to_codepage(path.substr(0, separator), codepage_utf8).value_or(std::string());
}
