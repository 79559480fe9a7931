#pragma once
// Code-page conversion to and from UTF-16 code units, standing in for the platform's
// multi-byte/wide-character conversions called with flags 0 and an input length of -1:
// - the input is read up to its first zero byte (zero unit), and the result carries no terminator;
// - invalid UTF-8 becomes U+FFFD (one per maximal invalid subsequence);
// - byte sequences that a double-byte code page does not define become "?" (U+003F);
// - characters the target code page lacks become "?", one per UTF-16 unit;
// - a byte-order mark is converted like any other character, never stripped.
// Code page 0 stands for the machine's ANSI code page; this system's texts are GBK,
// so it is fixed to 936 instead of depending on the host's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code pages named by number.
inline constexpr std::uint32_t codepage_ansi = 0;
inline constexpr std::uint32_t codepage_gbk = 936;
inline constexpr std::uint32_t codepage_utf8 = 65001;

// Bytes in `code_page` to UTF-16 units. std::nullopt when the code page is unknown.
std::optional<std::u16string> codepage_to_utf16(std::string_view bytes, std::uint32_t code_page);

// UTF-16 units to bytes in `code_page`. std::nullopt when the code page is unknown.
// Lone surrogates become "?" (U+FFFD in UTF-8, as the platform's UTF-8 encoder does).
std::optional<std::string> utf16_to_codepage(std::u16string_view units, std::uint32_t code_page);
