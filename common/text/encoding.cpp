#include "common/text/encoding.h"

#include <cstring>

#include "platform/base/text_cut.h"

namespace {

// Length of the leading run of ASCII bytes, eight bytes at a time.
std::size_t ascii_run_length(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i - from;
}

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

// Bytes without zero bytes from one code page to another through UTF-16 units, without
// the byte-buffer form in between (the same result as from_utf16 of to_utf16).
std::string convert_run(std::string_view bytes, std::uint32_t from, std::uint32_t to)
{
    const auto units = codepage_to_utf16(bytes, from);
    if (!units) return {};
    return utf16_to_codepage(*units, to).value_or(std::string());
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

// ASCII reads the same in UTF-8 and GBK, and no UTF-8 sequence, valid or not, holds an
// ASCII byte: only the runs of other bytes go through the conversion. Answers are mostly
// ASCII (a QR answer is a long base64 text), so this keeps them off the slow path.
std::string utf8_to_gbk(const Bytes& utf8)
{
    const std::string_view input = up_to_first_zero(as_text_view(utf8));
    std::string text;
    text.reserve(input.size());
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t ascii = ascii_run_length(input, at);
        text.append(input.substr(at, ascii));
        at += ascii;
        std::size_t end = at;
        while (end < input.size() && static_cast<unsigned char>(input[end]) >= 0x80) ++end;
        if (end > at) text += convert_run(input.substr(at, end - at), codepage_utf8, codepage_gbk);
        at = end;
    }
    return text;
}

std::string gbk_to_utf8(std::string_view text)
{
    // A GBK trail byte may be ASCII, so only an all-ASCII text is taken as it stands.
    text = up_to_first_zero(text);
    if (ascii_run_length(text, 0) == text.size()) return std::string(text);
    return convert_run(text, codepage_gbk, codepage_utf8);
}
