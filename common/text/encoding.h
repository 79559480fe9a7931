#pragma once
// Code-page conversions of the system's texts (GBK) and answer bodies (UTF-8)
// through UTF-16 little-endian, and the file probe.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/codepage/codepage.h"

// Input is read up to its first zero byte. Result ends with one zero unit; empty when nothing converts.
Bytes to_utf16(const Bytes& bytes, std::uint32_t code_page);
// Bytes in the code page without terminator; empty when the input is empty.
Bytes from_utf16(const Bytes& utf16, std::uint32_t code_page);
std::string utf16_to_text(const Bytes& utf16, std::uint32_t code_page = codepage_ansi);
std::string utf16_to_gbk(const Bytes& utf16);
Bytes gbk_to_utf16(std::string_view text);
// Invalid UTF-8 becomes U+FFFD, characters GBK lacks become "?", a BOM stays.
std::string utf8_to_gbk(const Bytes& utf8);
inline std::string utf8_to_gbk(std::string_view utf8) { return utf8_to_gbk(bytes_of(utf8)); }
// The reverse direction, used where GBK texts leave the system as UTF-8 (window toolkit, logs).
std::string gbk_to_utf8(std::string_view text);

// True when the path names an existing entry that is not a folder. Both "/" and "\\" separate.
bool file_exists(std::string_view path);
