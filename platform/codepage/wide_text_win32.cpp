#include "platform/codepage/wide_text_win32.h"

#include <windows.h>

#include <algorithm>

std::wstring wide_text(std::string_view text, unsigned code_page)
{
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrow_text(std::wstring_view wide, unsigned code_page)
{
    if (wide.empty()) {
        return {};
    }
    const int length =
        WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

std::wstring wide_path(std::string_view utf8) { return wide_text(utf8, CP_UTF8); }

std::string utf8_path(std::wstring_view wide) { return narrow_text(wide, CP_UTF8); }
