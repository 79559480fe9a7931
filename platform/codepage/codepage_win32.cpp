#include <windows.h>

#include <climits>

#include "platform/base/gbk_bytes.h"
#include "platform/base/text_cut.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/utf8_units.h"

// The system's own tables through MultiByteToWideChar and WideCharToMultiByte,
// held to the rules of codepage.h wherever a system's conversion has rules of
// its own for what its table lacks:
// - UTF-8 goes through our own units, as on every platform: decoders differ on
//   how many U+FFFD an invalid sequence becomes (wine's gives two for an
//   encoded surrogate, the recommended practice three).
// - A double-byte sequence is cut by the code page's lead/trail rule first, and
//   each piece the table does not define is one "?": wine's decoder swallows
//   the ASCII byte after a lone lead byte.
// - The user-defined areas count as undefined. The system maps them (and 0xFF)
//   into the Private Use Area, which means nothing in the system's texts and
//   would make the same bytes read differently on each platform.
// - No best-fit: a character the code page lacks is "?", not a look-alike.

namespace {

UINT system_code_page(std::uint32_t code_page)
{
    return code_page == codepage_ansi ? codepage_gbk : static_cast<UINT>(code_page);
}

bool is_private_use(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

// The units of `bytes` when the table defines all of them, else std::nullopt.
std::optional<std::u16string> defined_units(UINT page, std::string_view bytes)
{
    if (bytes.size() > INT_MAX) return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t*>(units.data()),
                        needed);
    for (char16_t unit : units) {
        if (is_private_use(unit)) return std::nullopt;
    }
    return units;
}

std::u16string narrow_to_utf16(UINT page, std::string_view bytes)
{
    // Mostly the whole text is defined: one call. Otherwise character by character.
    if (auto units = defined_units(page, bytes)) return std::move(*units);
    std::u16string units;
    units.reserve(bytes.size());
    const char* end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at < end;) {
        const std::size_t length = code_page_character_length(at, end);
        if (auto character = defined_units(page, std::string_view(at, length))) {
            units += *character;
        } else {
            units += u'?';
        }
        at += length;
    }
    return units;
}

std::string utf16_to_narrow(UINT page, std::u16string_view units)
{
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int length = static_cast<int>(units.size());
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int needed = WideCharToMultiByte(page, flags, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string(units.size(), '?');
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(page, flags, wide, length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::optional<std::u16string> codepage_to_utf16(std::string_view bytes, std::uint32_t code_page)
{
    bytes = up_to_first_zero(bytes);
    const UINT page = system_code_page(code_page);
    if (page == CP_UTF8) {
        std::u16string units;
        units.reserve(bytes.size());
        append_utf8_as_utf16(bytes, units);
        return units;
    }
    if (!IsValidCodePage(page)) return std::nullopt;
    return narrow_to_utf16(page, bytes);
}

std::optional<std::string> utf16_to_codepage(std::u16string_view units, std::uint32_t code_page)
{
    units = up_to_first_zero(units);
    const UINT page = system_code_page(code_page);
    if (page == CP_UTF8) {
        std::string bytes;
        bytes.reserve(units.size() * 3);
        append_utf16_as_utf8(units, bytes);
        return bytes;
    }
    if (!IsValidCodePage(page)) return std::nullopt;
    if (units.size() > INT_MAX / 4) return std::nullopt;
    // Private-use characters have no bytes here (see above), whatever the table says.
    std::u16string checked(units);
    for (char16_t& unit : checked) {
        if (is_private_use(unit)) unit = u'?';
    }
    return utf16_to_narrow(page, checked);
}
