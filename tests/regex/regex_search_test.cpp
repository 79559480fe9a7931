// What a search finds: the pattern grammar, the options and their defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/regex/regex_object.h"

namespace {

const std::string status_pattern =
    "激活卡密:(.*)<br>激活状态:(.*)<br>卡密类型:(.*)<br>激活时间:(.*)<br>到期时间:(.*)";

struct SearchCase {
    const char* name;
    std::string pattern;
    std::string subject;
    RegexSearchOptions options;
    bool searched;                                // the result of search
    std::vector<std::string> matches;             // every match text, in order
    std::vector<std::vector<std::string>> groups;  // the group texts of each match; empty: not checked
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class RegexSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearch, FindsTheseMatches)
{
    const SearchCase& c = GetParam();
    RegexObject regex;
    EXPECT_EQ(regex.search(c.pattern, c.subject, c.options), c.searched);
    ASSERT_EQ(regex.match_count(), static_cast<int>(c.matches.size()));
    for (std::size_t i = 0; i < c.matches.size(); ++i) {
        EXPECT_EQ(regex.match_text(static_cast<int>(i) + 1), c.matches[i]) << "match " << i + 1;
    }
    EXPECT_EQ(regex.match_text(static_cast<int>(c.matches.size()) + 1), "");
    EXPECT_EQ(regex.match_text(0), "");
    if (c.groups.empty()) return;
    ASSERT_EQ(c.groups.size(), c.matches.size());
    EXPECT_EQ(regex.submatch_count(), static_cast<int>(c.groups[0].size()));
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
        const int match = static_cast<int>(i) + 1;
        for (std::size_t k = 0; k < c.groups[i].size(); ++k) {
            EXPECT_EQ(regex.submatch_text(match, static_cast<int>(k) + 1), c.groups[i][k])
                << "match " << match << " group " << k + 1;
        }
        EXPECT_EQ(regex.submatch_text(match, static_cast<int>(c.groups[i].size()) + 1), "");
        EXPECT_EQ(regex.submatch_text(match, 0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearch,
    testing::Values(
        SearchCase{"OptionalGroupThatDidNotTakePart", "a(b)?c", "ac abc", {}, true, {"ac", "abc"}, {{""}, {"b"}}},
        SearchCase{"StatusFields", status_pattern,
                   "激活卡密:K-1<br>激活状态:已激活<br>卡密类型:月卡<br>激活时间:2024-01-01<br>到期时间:2024-02-01",
                   {}, true, {"激活卡密:K-1<br>激活状态:已激活<br>卡密类型:月卡<br>激活时间:2024-01-01<br>到期时间:2024-02-01"},
                   {{"K-1", "已激活", "月卡", "2024-01-01", "2024-02-01"}}},
        SearchCase{"StatusFieldsAbsent", status_pattern, "卡密不存在", {}, true, {}, {}},
        SearchCase{"PatternThatDoesNotCompile", "(", "(((", {}, false, {}, {}},
        SearchCase{"IgnoresCaseByDefault", "ABC", "xabc", {}, true, {"abc"}, {}},
        SearchCase{"CaseSensitive", "ABC", "xabc", {.case_sensitive = true}, true, {}, {}},
        // Full-width a and Greek beta against full-width A and Greek capital beta.
        SearchCase{"IgnoresCaseBeyondAscii", "\uFF41\u03B2", "\uFF21\u0392", {}, true, {"\uFF21\u0392"}, {}},
        SearchCase{"QuoteMarker", "#引号x#引号", "a\"x\"b", {.quote_marker = true}, true, {"\"x\""}, {}},
        SearchCase{"QuoteMarkerOffByDefault", "#引号x#引号", "a\"x\"b", {}, true, {}, {}},
        SearchCase{"GlobalByDefault", "a.", "a1a2", {}, true, {"a1", "a2"}, {}},
        SearchCase{"FirstMatchOnly", "a.", "a1a2", {.global = false}, true, {"a1"}, {}},
        SearchCase{"MultilineByDefault", "^b$", "a\nb\nc", {}, true, {"b"}, {}},
        SearchCase{"SingleLine", "^b$", "a\nb\nc", {.multiline = false}, true, {}, {}},
        SearchCase{"DollarOnlyAtVeryEnd", "c$", "a\nc\n", {.multiline = false}, true, {}, {}},
        SearchCase{"DotSkipsLineFeedOnly", "a.b", "a\nb a\rb", {}, true, {"a\rb"}, {}},
        // After an empty match the next try starts one character on, never at the same place.
        SearchCase{"EmptyMatchesStepOn", "a*?", "aa", {}, true, {"", "", ""}, {}},
        SearchCase{"EmptyMatchAfterAMatch", "a*", "ab", {}, true, {"a", "", ""}, {}},
        SearchCase{"ChineseCharacters", "中.", "一中文中", {}, true, {"中文"}, {}},
        SearchCase{"UnsetBackReferenceMatchesEmpty", "(a)?\\1b", "b", {}, true, {"b"}, {{""}}},
        SearchCase{"EmptyClasses", "x[]|a[^]b", "x a\nb", {}, true, {"a\nb"}, {}},
        SearchCase{"HexAndUnicodeEscapes", "\\x41\\u4E2D|\\u12", "A中 u12", {}, true, {"A中", "u12"}, {}},
        SearchCase{"WhiteSpaceIncludesIdeographicSpace", "\\s", "a　b\tc", {}, true, {"　", "\t"}, {}},
        SearchCase{"NotWhiteSpaceInsideAClass", "[\\S]+", "ab　c", {}, true, {"ab", "c"}, {}},
        SearchCase{"VerticalTabOnly", "\\v", "\n\v\f", {}, true, {"\v"}, {}},
        SearchCase{"AsciiDigitsAndWordCharacters", "\\d|\\w", "１2中a", {}, true, {"2", "a"}, {}},
        SearchCase{"ControlEscape", "\\cj", "a\nb", {}, true, {"\n"}, {}},
        SearchCase{"UnknownEscapesAreTheLetters", "\\Q\\e\\A\\z", "QeAz", {}, true, {"QeAz"}, {}},
        // Not a POSIX class: a class of "[:alph" followed by one or more "]".
        SearchCase{"BracketInsideAClassIsACharacter", "[[:alpha:]]+", "b:]]", {}, true, {":]]"}, {}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(RegexSearchLimits, CatastrophicBacktrackingFailsInsteadOfRunningOn)
{
    const std::string subject = std::string(9999, 'a') + "!";
    for (const char* pattern : {"^(a+)+$", "^(\\w+\\s?)*$"}) {
        RegexObject regex;
        EXPECT_FALSE(regex.search(pattern, subject)) << pattern;
        EXPECT_EQ(regex.match_count(), 0) << pattern;
        EXPECT_EQ(regex.match_text(1), "") << pattern;
    }
}

TEST(RegexSearchLimits, LongRepetitionBeyondTheJitStackStillMatches)
{
    RegexObject regex;
    const std::string subject(10000, 'a');
    ASSERT_TRUE(regex.search("(a|b)*", subject));
    ASSERT_EQ(regex.match_count(), 2);  // the whole subject, then the empty text at its end
    EXPECT_EQ(regex.match_text(1), subject);
    EXPECT_EQ(regex.submatch_text(1, 1), "a");
}

}  // namespace
