#pragma once
// Code-page conversions of the system's texts (GBK) and answer bodies (UTF-8)
// through UTF-16 little-endian.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/gbk_utf8.h"

// Input is read up to its first zero byte. Result ends with one zero unit; empty when nothing converts.
Bytes to_utf16(const Bytes& bytes, std::uint32_t code_page);
// Bytes in the code page without terminator; empty when the input is empty.
Bytes from_utf16(const Bytes& utf16, std::uint32_t code_page);
std::string utf16_to_text(const Bytes& utf16, std::uint32_t code_page = codepage_ansi);
std::string utf16_to_gbk(const Bytes& utf16);
Bytes gbk_to_utf16(std::string_view text);
// Also from gbk_utf8.h: utf8_to_gbk and gbk_to_utf8 over texts.
inline std::string utf8_to_gbk(const Bytes& utf8) { return utf8_to_gbk(as_text_view(utf8)); }
