/*
 * Converts between UTF-8 and UTF-16, appending to the caller's string so that earlier contents
 * stay. Both directions walk the input once and never fail: malformed input becomes U+FFFD and the
 * walk goes on. ASCII bytes skip the decoder.
 */
#include "platform/codepage/utf8_units.h"

#include <cstdint>

#include "platform/base/utf8.h"

namespace {

constexpr char16_t replacement_character = 0xFFFD;

void append_code_point(std::uint32_t code_point, std::u16string& out)
{
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
        return;
    }
    // Splits the 20-bit rest into two surrogates: U+1F600 leaves 0xF600, whose high bits 0x3D give
    // 0xD83D and low ten bits 0x200 give 0xDE00.
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

}  // namespace

void append_utf8_as_utf16(std::string_view utf8, std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(*p++);
            continue;
        }
        const Utf8Sequence sequence = decode_utf8(p, end);
        // An invalid sequence is its maximal invalid subpart: one U+FFFD for all of it.
        if (sequence.valid) {
            append_code_point(sequence.code_point, out);
        } else {
            out.push_back(replacement_character);
        }
        p += sequence.length;
    }
}

void append_utf16_as_utf8(std::u16string_view units, std::string& out)
{
    const std::size_t size = units.size();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t unit = units[i];
        // The bound check comes before units[i + 1], so a high surrogate at the very end counts as
        // lone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            append_utf8(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(replacement_character, out);
        } else {
            append_utf8(unit, out);
        }
    }
}
