#pragma once
// The one UTF-8 codec of the system: encoding a code point, and reading one
// sequence under Unicode's rules (overlong forms, encoded surrogates and values
// above U+10FFFF are invalid).

#include <cstddef>
#include <string>

// Appends the UTF-8 bytes of `code_point` (at most U+10FFFF; a surrogate is encoded as it stands).
inline void append_utf8(char32_t code_point, std::string& out)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// One sequence read from the front of some bytes.
struct Utf8Sequence {
    char32_t code_point;  // the character read; 0 when !valid
    std::size_t length;   // bytes taken, at least 1: the whole sequence, or its maximal invalid subpart
    bool valid;
};

// Reads the sequence at `p` (`p` < `end`). An invalid one takes the maximal
// subpart that could still have begun a valid sequence (Unicode's recommended
// practice for replacement), so the caller can go on right after it.
inline Utf8Sequence decode_utf8(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1, true};
    // The sequence length and the allowed range of its second byte, which is
    // where overlong forms, surrogates and values above U+10FFFF are excluded.
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return {0, 1, false};
    }
    const auto left = static_cast<std::size_t>(end - p);
    char32_t code_point = lead & (0xFF >> (length + 1));
    for (std::size_t taken = 1; taken < length; ++taken) {
        if (taken >= left) return {0, taken, false};
        const unsigned char next = p[taken];
        const bool fits = taken == 1 ? next >= second_low && next <= second_high : (next & 0xC0) == 0x80;
        if (!fits) return {0, taken, false};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return {code_point, length, true};
}

// Length of the valid sequence at `p` (`p` < `end`), or 0 when it is invalid.
inline std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end)
{
    const Utf8Sequence sequence = decode_utf8(p, end);
    return sequence.valid ? sequence.length : 0;
}
