#pragma once
// The two byte rules of GBK texts, each under a name that says which it is.
//
// The loose rule steps through the system's texts: every byte of 0x80 or above
// starts a two-byte character, whatever follows it, so a search never matches
// on a second byte. The code-page rule is the one of the conversion table: a
// lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE other than 0x7F forms
// one character; any other byte stands alone.

#include <cstddef>
#include <string_view>

// Loose rule: true for a byte of 0x80 or above.
inline bool is_double_byte_lead(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

// Loose rule: byte length of the character that starts at `at` (a lead byte at the very end counts as 2).
inline std::size_t gbk_character_length(std::string_view text, std::size_t at)
{
    return is_double_byte_lead(text[at]) ? 2 : 1;
}

// True when the bytes at `at` are the full-width space (0xA1 0xA1).
inline bool is_full_width_space(std::string_view text, std::size_t at)
{
    return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xA1 &&
           static_cast<unsigned char>(text[at + 1]) == 0xA1;
}

// Code-page rule: 2 when `p` starts a lead/trail pair before `end`, otherwise 1. `p` < `end`.
inline std::size_t code_page_character_length(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x81 || lead > 0xFE || end - p < 2) return 1;
    const auto trail = static_cast<unsigned char>(p[1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}
