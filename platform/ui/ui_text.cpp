/*
 * Converts text between GBK and UTF-8 in both directions; the multi-line pair then adjusts line
 * breaks in a second pass.
 */
#include "platform/ui/ui_text.h"

#include "platform/codepage/gbk_utf8.h"

std::string to_ui_text(std::string_view gbk)
{
    std::string utf8 = gbk_to_utf8(gbk);
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A lone or final CR stays: "a\r\nb\r" becomes "a\nb\r".
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        result += utf8[i];
    }
    return result;
}

std::string to_ui_line(std::string_view gbk) { return gbk_to_utf8(gbk); }

std::string from_ui_line(std::string_view utf8) { return utf8_to_gbk(utf8); }

std::string from_ui_text(std::string_view utf8)
{
    std::string gbk = utf8_to_gbk(utf8);
    std::string result;
    result.reserve(gbk.size());
    for (char c : gbk) {
        // GBK trail bytes start at 0x40, so an LF byte is never half of a character.
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
