// The bound on a shown notice: cut with a mark, long lines broken, never
// inside a double-byte character, short notices untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/text/shown_notice.h"
#include "platform/base/gbk_bytes.h"

namespace {

// The longest run of bytes between line feeds.
std::size_t longest_line(std::string_view text)
{
    std::size_t longest = 0, start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at)
        if (at == text.size() || text[at] == '\n') {
            longest = std::max(longest, at - start - (at > start && text[at - 1] == '\r' ? 1 : 0));
            start = at + 1;
        }
    return longest;
}

// True when stepping through `text` by the code page's rule never meets a
// trail byte that lost its lead: every double-byte character is whole.
bool characters_whole(std::string_view text, std::string_view original)
{
    // Removing the inserted breaks and the mark must give a prefix of the original
    // that ends on a character boundary of the original.
    std::string body(text);
    if (body.ends_with(notice_cut_mark)) body.resize(body.size() - notice_cut_mark.size());
    std::string rebuilt;
    std::size_t o = 0;
    for (std::size_t t = 0; t < body.size();) {
        if (o < original.size() && body[t] == original[o]) {
            rebuilt += body[t++];
            ++o;
        } else if (body.compare(t, notice_line_break.size(), notice_line_break) == 0) {
            t += notice_line_break.size();
        } else {
            return false;
        }
    }
    std::size_t boundary = 0;
    while (boundary < o)
        boundary += code_page_character_length(original.data() + boundary, original.data() + original.size());
    return boundary == o && original.starts_with(rebuilt);
}

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) text += piece;
    text.resize(bytes);
    return text;
}

struct NoticeCase {
    const char* name;
    std::string notice;
    bool cut;
};

class ShownNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ShownNotice, IsBoundedWholeAndMarkedWhenCut)
{
    const NoticeCase& c = GetParam();
    const std::string shown = shown_notice(c.notice);
    EXPECT_LE(longest_line(shown), notice_line_bytes);
    EXPECT_LE(shown.size(), notice_shown_bytes + notice_shown_bytes / notice_line_bytes * notice_line_break.size() +
                                notice_cut_mark.size());
    EXPECT_EQ(shown.ends_with(notice_cut_mark), c.cut);
    EXPECT_TRUE(characters_whole(shown, c.notice));
}

const std::string chinese = "更新说明";  // four double-byte characters

INSTANTIATE_TEST_SUITE_P(
    Notices, ShownNotice,
    ::testing::Values(NoticeCase{"long_unbroken_run", std::string(300 * 1024, 'a'), true},
                      NoticeCase{"long_with_breaks", repeated(std::string(90, 'b') + "\r\n", 300 * 1024), true},
                      NoticeCase{"one_mebibyte", repeated("word " + chinese + "\r\n", 1024 * 1024), true},
                      NoticeCase{"eight_mebibytes", std::string(8 * 1024 * 1024, 'x'), true},
                      // One ASCII byte first puts a lead byte on the last byte before the cut.
                      NoticeCase{"gbk_at_the_cut", "a" + repeated(chinese, 20 * 1024), true},
                      NoticeCase{"gbk_run_at_the_line_limit", "a" + repeated(chinese, 2000), false},
                      NoticeCase{"exactly_the_limit", std::string(notice_shown_bytes, 'c'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownNoticeText, ShortNoticeIsUnchanged)
{
    const std::string notice = "当前版本 2.03\r\n修复若干问题。\r\n";
    EXPECT_EQ(shown_notice(notice), notice);
    EXPECT_EQ(shown_notice(""), "");
}

TEST(ShownNoticeText, LongLineBreaksAfterItsLastBlankAndKeepsItsOwnLineEnds)
{
    const std::string first(200, 'a'), second(100, 'b');
    EXPECT_EQ(shown_notice(first + " " + second + "\r\nnext"), first + " \r\n" + second + "\r\nnext");
    // A line of exactly the limit keeps its own CR LF whole.
    const std::string full(notice_line_bytes, 'f');
    EXPECT_EQ(shown_notice(full + "\r\n" + full), full + "\r\n" + full);
}

TEST(ShownNoticeText, CutFallsBeforeADoubleByteCharacterThatWouldCrossIt)
{
    // The lead byte of the last character sits on the limit's last byte.
    std::string notice(notice_shown_bytes - 1, '\n');
    notice += chinese;
    const std::string shown = shown_notice(notice);
    EXPECT_EQ(shown, std::string(notice_shown_bytes - 1, '\n') + std::string(notice_cut_mark));
}

}  // namespace
