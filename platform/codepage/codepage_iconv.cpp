#include "platform/codepage/codepage.h"

#include <cerrno>
#include <cstring>

#include "platform/base/gbk_bytes.h"
#include "platform/base/text_cut.h"
#include "platform/codepage/iconv_channel.h"
#include "platform/codepage/utf8_units.h"

namespace {

constexpr const char* utf16_name = "UTF-16LE";
constexpr char16_t default_wide_character = u'?';
constexpr char default_narrow_character = '?';

// iconv's name of a code page other than UTF-8. glibc's "CP936" maps like the
// platform's table, 0x80 being the euro sign included.
std::string iconv_name(std::uint32_t code_page)
{
    if (code_page == codepage_ansi) code_page = codepage_gbk;
    return "CP" + std::to_string(code_page);
}

// How many bytes an undefined sequence at `at` spans. In a double-byte code page a
// lead byte followed by a byte of the trail range is one undefined character; any other
// byte is skipped alone so that the ASCII after it survives.
std::size_t undefined_sequence_length(std::string_view bytes, std::size_t at, bool double_byte)
{
    return double_byte ? code_page_character_length(bytes.data() + at, bytes.data() + bytes.size()) : 1;
}

std::optional<std::u16string> narrow_to_utf16_by_iconv(std::string_view bytes, std::uint32_t code_page)
{
    iconv_t channel = iconv_channel(iconv_name(code_page), utf16_name);
    if (channel == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const bool double_byte = code_page == codepage_gbk || code_page == codepage_ansi;

    std::u16string units;
    // Every input byte yields at most one unit in these code pages.
    std::string buffer(bytes.size() * 2 + 4, '\0');
    std::size_t consumed = 0;
    auto flush = [&](char* out_end) {
        const std::size_t produced = static_cast<std::size_t>(out_end - buffer.data()) / 2;
        for (std::size_t k = 0; k < produced; ++k) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[2 * k]) |
                                                  (static_cast<unsigned char>(buffer[2 * k + 1]) << 8)));
        }
    };
    while (consumed < bytes.size()) {
        char* in = const_cast<char*>(bytes.data() + consumed);
        std::size_t in_left = bytes.size() - consumed;
        char* out = buffer.data();
        std::size_t out_left = buffer.size();
        const std::size_t result = iconv(channel, &in, &in_left, &out, &out_left);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        flush(out);
        consumed = bytes.size() - in_left;
        if (error == 0) break;
        if (error == E2BIG) continue;
        // EILSEQ (undefined here) or EINVAL (cut short by the end): one default character,
        // then go on after the undefined sequence with a fresh shift state.
        units.push_back(default_wide_character);
        consumed += error == EINVAL ? in_left : undefined_sequence_length(bytes, consumed, double_byte);
        iconv(channel, nullptr, nullptr, nullptr, nullptr);
    }
    return units;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::optional<std::string> utf16_to_narrow_by_iconv(std::u16string_view units, std::uint32_t code_page)
{
    iconv_t channel = iconv_channel(utf16_name, iconv_name(code_page));
    if (channel == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string input;
    input.reserve(units.size() * 2);
    for (char16_t unit : units) {
        input.push_back(static_cast<char>(unit & 0xFF));
        input.push_back(static_cast<char>(unit >> 8));
    }
    std::string bytes;
    std::string buffer(units.size() * 4 + 8, '\0');
    std::size_t consumed = 0;  // in bytes of `input`
    while (consumed < input.size()) {
        char* in = input.data() + consumed;
        std::size_t in_left = input.size() - consumed;
        char* out = buffer.data();
        std::size_t out_left = buffer.size();
        const std::size_t result = iconv(channel, &in, &in_left, &out, &out_left);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        bytes.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        consumed = input.size() - in_left;
        if (error == 0) break;
        if (error == E2BIG) continue;
        // A character the code page lacks, or a lone surrogate: "?" for every unit of it,
        // as the platform replaces unit by unit.
        const std::size_t unit_index = consumed / 2;
        std::size_t skipped_units = 1;
        if (error != EINVAL && is_high_surrogate(units[unit_index]) && unit_index + 1 < units.size() &&
            is_low_surrogate(units[unit_index + 1])) {
            skipped_units = 2;
        }
        if (error == EINVAL) skipped_units = units.size() - unit_index;
        bytes.append(skipped_units, default_narrow_character);
        consumed += skipped_units * 2;
        iconv(channel, nullptr, nullptr, nullptr, nullptr);
    }
    return bytes;
}

}  // namespace

std::optional<std::u16string> codepage_to_utf16(std::string_view bytes, std::uint32_t code_page)
{
    bytes = up_to_first_zero(bytes);
    if (code_page == codepage_utf8) {
        std::u16string units;
        units.reserve(bytes.size());
        append_utf8_as_utf16(bytes, units);
        return units;
    }
    return narrow_to_utf16_by_iconv(bytes, code_page);
}

std::optional<std::string> utf16_to_codepage(std::u16string_view units, std::uint32_t code_page)
{
    units = up_to_first_zero(units);
    if (code_page == codepage_utf8) {
        std::string bytes;
        bytes.reserve(units.size() * 3);
        append_utf16_as_utf8(units, bytes);
        return bytes;
    }
    return utf16_to_narrow_by_iconv(units, code_page);
}
