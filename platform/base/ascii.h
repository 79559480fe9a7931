#pragma once
// ASCII case over GBK texts: only the letters A-Z and a-z change or fold. A byte
// of 0x80 or above starts a two-byte character whose second byte stays as it is,
// even where it happens to be an ASCII letter.

#include <cstddef>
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

// Length of the run of ASCII bytes (below 0x80) that starts at `from`, read eight bytes at a time.
std::size_t ascii_run_length(std::string_view text, std::size_t from = 0);

// True when every byte is below 0x80: such a text reads the same in GBK and UTF-8.
inline bool is_ascii(std::string_view text) { return ascii_run_length(text) == text.size(); }
