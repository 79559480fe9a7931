#pragma once
// The system's own conversions between a code page's bytes and its wide
// (UTF-16) text, as the Windows calls that take wide text want it: the whole
// given length, zero bytes included, with the system's rules for what does not
// convert. File-system paths are kept in UTF-8; codepage.h holds the system's
// texts to this project's rules instead.

#include <string>
#include <string_view>

std::wstring wide_text(std::string_view text, unsigned code_page);
std::string narrow_text(std::wstring_view wide, unsigned code_page);

// The wide form of a file-system path kept in UTF-8, and back.
std::wstring wide_path(std::string_view utf8);
std::string utf8_path(std::wstring_view wide);
