#include "platform/codepage/utf8_units.h"

#include <cstdint>

namespace {

constexpr char16_t replacement_character = 0xFFFD;

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

void append_code_point(std::uint32_t code_point, std::u16string& out)
{
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
        return;
    }
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

void append_utf8_of(std::uint32_t code_point, std::string& out)
{
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace

void append_utf8_as_utf16(std::string_view utf8, std::u16string& out)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte, which is
        // where overlong forms, surrogates and values above U+10FFFF are excluded.
        std::size_t length = 0;
        std::uint8_t second_low = 0x80, second_high = 0xBF;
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
            out.push_back(replacement_character);
            ++i;
            continue;
        }
        std::uint32_t code_point = lead & (0xFF >> (length + 1));
        std::size_t taken = 1;
        bool complete = true;
        for (; taken < length; ++taken) {
            if (i + taken >= size) {
                complete = false;
                break;
            }
            const std::uint8_t next = bytes[i + taken];
            const bool fits = taken == 1 ? (next >= second_low && next <= second_high)
                                         : is_continuation(next);
            if (!fits) {
                complete = false;
                break;
            }
            code_point = (code_point << 6) | (next & 0x3F);
        }
        if (complete) {
            append_code_point(code_point, out);
        } else {
            // The valid prefix read so far is one maximal invalid subsequence.
            out.push_back(replacement_character);
        }
        i += taken;
    }
}

void append_utf16_as_utf8(std::u16string_view units, std::string& out)
{
    const std::size_t size = units.size();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8_of(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8_of(replacement_character, out);
        } else {
            append_utf8_of(unit, out);
        }
    }
}
