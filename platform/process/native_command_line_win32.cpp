#include "platform/process/native_command_line.h"

#include <windows.h>

#include "platform/codepage/codepage.h"

namespace {

// Stands for a character that the system's text lacks: a control byte, which
// no update name may hold, and no separator of the command line, so it stays
// inside its argument.
constexpr char missing_character = '\x7F';

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The GBK form of one character when it comes back as the same character and
// reads as one character of the command-line rules (ASCII, or a lead and a
// trail byte); otherwise the stand-in above.
std::string system_character(std::u16string_view character)
{
    const std::optional<std::string> bytes = utf16_to_codepage(character, codepage_gbk);
    if (!bytes || bytes->empty() || codepage_to_utf16(*bytes, codepage_gbk) != character) return {missing_character};
    if (bytes->size() == 1 && static_cast<unsigned char>((*bytes)[0]) >= 0x80) return {missing_character};
    return *bytes;
}

}  // namespace

// The system keeps the command line as UTF-16; its narrow copy depends on the
// machine's code page and turns what that lacks into look-alikes. Converted
// here one character at a time: an ASCII character stays one byte and every
// other becomes a lead byte and a trail byte of 0x40 or above, so blanks,
// control characters and quotes stay where they were and splitting the result
// by the command-line rules splits the UTF-16 text itself.
std::optional<std::string> native_command_line()
{
    const wchar_t* line = ::GetCommandLineW();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(line != nullptr ? line : L""));
    std::string text;
    text.reserve(units.size());
    for (std::size_t at = 0; at < units.size();) {
        const std::size_t length =
            is_high_surrogate(units[at]) && at + 1 < units.size() && is_low_surrogate(units[at + 1]) ? 2 : 1;
        text += system_character(units.substr(at, length));
        at += length;
    }
    return text;
}
