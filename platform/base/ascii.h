#pragma once
// ASCII case over GBK texts: only the letters A-Z and a-z change or fold. A byte
// of 0x80 or above starts a two-byte character whose second byte stays as it is,
// even where it happens to be an ASCII letter.

#include <string>
#include <string_view>

// A-Z become a-z; every other byte stays.
constexpr char fold_ascii(char byte)
{
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// A-Z become a-z; the second byte of a two-byte character stays.
std::string to_lower_ascii(std::string_view text);
// a-z become A-Z; the second byte of a two-byte character stays.
std::string to_upper_ascii(std::string_view text);
