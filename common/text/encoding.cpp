#include "common/text/encoding.h"

#include "platform/base/text_cut.h"

namespace {

Bytes units_as_bytes(const std::u16string& units, bool with_terminator)
{
    Bytes bytes;
    bytes.reserve(units.size() * 2 + 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (with_terminator) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Little-endian units of `utf16`; an odd last byte reads as a unit with a zero high byte,
// as it does once two zero bytes are appended to the buffer.
std::u16string bytes_as_units(const Bytes& utf16)
{
    std::u16string units;
    units.reserve(utf16.size() / 2 + 1);
    for (std::size_t i = 0; i < utf16.size(); i += 2) {
        const std::uint8_t high = i + 1 < utf16.size() ? utf16[i + 1] : 0;
        units.push_back(static_cast<char16_t>(utf16[i] | (high << 8)));
    }
    return units;
}

}  // namespace

Bytes to_utf16(const Bytes& bytes, std::uint32_t code_page)
{
    const auto units = codepage_to_utf16(as_text_view(bytes), code_page);
    // Nothing before the first zero byte, or a code page the platform refuses: empty.
    if (!units || units->empty()) return {};
    return units_as_bytes(*units, true);
}

Bytes from_utf16(const Bytes& utf16, std::uint32_t code_page)
{
    const auto text = utf16_to_codepage(bytes_as_units(utf16), code_page);
    if (!text) return {};
    return bytes_of(*text);
}

std::string utf16_to_text(const Bytes& utf16, std::uint32_t code_page)
{
    const Bytes bytes = from_utf16(utf16, code_page);
    return std::string(up_to_first_zero(as_text_view(bytes)));
}

std::string utf16_to_gbk(const Bytes& utf16) { return utf16_to_text(utf16, codepage_gbk); }

Bytes gbk_to_utf16(std::string_view text) { return to_utf16(bytes_of(text), codepage_gbk); }
