/*
 * Converts text between the program's GBK or UTF-8 bytes and the UTF-16 that Win32 calls take, by
 * way of the code-page layer. A text that layer cannot convert comes back empty.
 */
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/ui/ui_win32.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

namespace {

std::wstring wide_from(std::string_view bytes, std::uint32_t code_page)
{
    const std::u16string units = codepage_to_utf16(bytes, code_page).value_or(std::u16string{});
    return std::wstring(units.begin(), units.end());
}

}  // namespace

std::wstring ui_wide(std::string_view gbk) { return wide_from(gbk, codepage_gbk); }

std::wstring ui_wide_from_utf8(std::string_view utf8) { return wide_from(utf8, codepage_utf8); }

std::string ui_gbk(std::wstring_view wide)
{
    const std::u16string units(wide.begin(), wide.end());
    return utf16_to_codepage(units, codepage_gbk).value_or(std::string{});
}

std::string ui_window_text(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One unit more for the terminating null; the resize then cuts to the count really copied, so
    // a failed read gives an empty text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return ui_gbk(text);
}
