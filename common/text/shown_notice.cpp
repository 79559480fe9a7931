#include "common/text/shown_notice.h"

#include <algorithm>

#include "platform/base/gbk_bytes.h"

std::string shown_notice(std::string_view notice)
{
    std::string shown;
    shown.reserve(std::min(notice.size(), notice_shown_bytes) + notice_cut_mark.size() + 64);
    std::size_t line_start = 0;                   // in `shown`
    std::size_t after_blank = std::string::npos;  // in `shown`: just after the line's last blank
    std::size_t at = 0;
    while (at < notice.size()) {
        const std::size_t length = code_page_character_length(notice.data() + at, notice.data() + notice.size());
        if (at + length > notice_shown_bytes) break;
        const std::string_view character = notice.substr(at, length);
        // A line's own end ("\n", or "\r\n") never starts a new one.
        const bool line_end = character == "\n" || (character == "\r" && notice.substr(at + 1, 1) == "\n");
        if (shown.size() - line_start + length > notice_line_bytes && !line_end) {
            // Breaking after the last blank keeps words whole where the text has any.
            const bool after_a_blank = after_blank != std::string::npos && after_blank > line_start;
            const std::size_t break_at = after_a_blank ? after_blank : shown.size();
            shown.insert(break_at, notice_line_break);
            line_start = break_at + notice_line_break.size();
            after_blank = std::string::npos;
        }
        shown += character;
        at += length;
        if (character == "\n") {
            line_start = shown.size();
            after_blank = std::string::npos;
        } else if (character == " " || character == "\t") {
            after_blank = shown.size();
        }
    }
    if (at < notice.size()) shown += notice_cut_mark;
    return shown;
}
