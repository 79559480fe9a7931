#pragma once
// \u escapes and the text units they leave. A document's texts are UTF-8 with
// one addition from the JavaScript value model: a \u escape that names half of
// a surrogate pair, with no other half next to it, is kept as that one UTF-16
// unit, stored in the three-byte form UTF-8 would give it if it allowed
// surrogates (0xED 0xA0-0xBF, then a continuation byte). A high unit followed
// by a low one always forms the pair's character, as adjacent units do in a
// script's string.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/hex_digit.h"
#include "platform/base/utf8.h"

namespace detail {

inline bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads `count` hexadecimal digits from the front of `text` and drops them;
// false, with `text` unchanged, when there are fewer or one is not a digit.
inline bool read_hex_digits(std::string_view& text, std::size_t count, char32_t& value)
{
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int digit = hex_digit_value(text[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    text.remove_prefix(count);
    return true;
}

// The unit of the kept lone surrogate that starts at `p` (`p` < `end`), or 0.
inline char32_t lone_surrogate_at(const unsigned char* p, const unsigned char* end)
{
    if (p[0] != 0xED || end - p < 3 || p[1] < 0xA0 || p[1] > 0xBF || (p[2] & 0xC0) != 0x80) return 0;
    return 0xD000 | static_cast<char32_t>((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

// Appends a code point, or one unit of a surrogate pair: a low unit right after
// a kept high unit joins it into the pair's character.
inline void append_text_unit(char32_t unit, std::string& out)
{
    if (is_low_surrogate(unit) && out.size() >= 3) {
        const auto* tail = reinterpret_cast<const unsigned char*>(out.data() + out.size() - 3);
        char32_t before = lone_surrogate_at(tail, tail + 3);
        if (is_high_surrogate(before)) {
            out.resize(out.size() - 3);
            unit = 0x10000 + ((before - 0xD800) << 10) + (unit - 0xDC00);
        }
    }
    append_utf8(unit, out);
}

// One character of a document's text: a code point or a kept lone unit, and its length in bytes.
struct TextUnit {
    char32_t value;
    std::size_t length;
};

// The character at `p` (`p` < `end`, a byte of 0x80 or above). A byte that
// starts neither (a document's texts hold none) is taken alone with value 0.
inline TextUnit read_text_unit(const unsigned char* p, const unsigned char* end)
{
    Utf8Sequence sequence = decode_utf8(p, end);
    if (sequence.valid) return {sequence.code_point, sequence.length};
    if (char32_t unit = lone_surrogate_at(p, end)) return {unit, 3};
    return {0, 1};
}

}  // namespace detail
