// What a search finds: the pattern grammar, the options and their defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/regex/regex_object.h"

namespace {

// Runs RegexObject searches over tables of patterns and subjects and compares the matches with
// their groups, or just their lengths. One table fixes the pattern grammar and the option
// defaults, the other repeats with bounds above 65535, and plain tests fix which bounds are
// refused and how heavy backtracking ends. search gives true once the pattern has run, even when
// nothing matched; false stands for a pattern that does not compile or a run that was given up.
// Matches and groups are read by numbers from 1.
const std::string status_pattern = "激活卡密:(.*)<br>激活状态:(.*)<br>卡密类型:(.*)<br>激活时间:(.*)<br>到期时间:(.*)";

struct SearchCase {
    const char* name;
    std::string pattern;
    std::string subject;
    RegexSearchOptions options;
    bool searched;                                 // the result of search
    std::vector<std::string> matches;              // every match text, in order
    std::vector<std::vector<std::string>> groups;  // the group texts of each match; empty: not checked
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class RegexSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearch, FindsTheseMatches)
{
    const SearchCase& c = GetParam();
    RegexObject regex;
    EXPECT_EQ(regex.search(c.pattern, c.subject, c.options), c.searched);
    // Asserted, so that a wrong count ends the test here and does not add a failure for each text
    // that moved.
    ASSERT_EQ(regex.match_count(), static_cast<int>(c.matches.size()));
    for (std::size_t i = 0; i < c.matches.size(); ++i) {
        EXPECT_EQ(regex.match_text(static_cast<int>(i) + 1), c.matches[i]) << "match " << i + 1;
    }
    // Both neighbours of the valid range are tried: with two matches, 3 and 0 each give an empty
    // text.
    EXPECT_EQ(regex.match_text(static_cast<int>(c.matches.size()) + 1), "");
    EXPECT_EQ(regex.match_text(0), "");
    // Such a row leaves the number of groups unchecked as well. StatusFieldsAbsent is one: its
    // pattern has five groups, but there is no match to read them from.
    if (c.groups.empty()) return;
    ASSERT_EQ(c.groups.size(), c.matches.size());
    // The number belongs to the pattern, so the first match can stand for the rest. A group that
    // took no part still counts and reads as empty.
    EXPECT_EQ(regex.submatch_count(), static_cast<int>(c.groups[0].size()));
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
        const int match = static_cast<int>(i) + 1;
        for (std::size_t k = 0; k < c.groups[i].size(); ++k) {
            EXPECT_EQ(regex.submatch_text(match, static_cast<int>(k) + 1), c.groups[i][k])
                << "match " << match << " group " << k + 1;
        }
        EXPECT_EQ(regex.submatch_text(match, static_cast<int>(c.groups[i].size()) + 1), "");
        // Group 0 is not the whole match here; match_text gives that.
        EXPECT_EQ(regex.submatch_text(match, 0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearch,
    testing::Values(
        SearchCase{"OptionalGroupThatDidNotTakePart", "a(b)?c", "ac abc", {}, true, {"ac", "abc"}, {{""}, {"b"}}},
        SearchCase{"StatusFields",
                   status_pattern,
                   "激活卡密:K-1<br>激活状态:已激活<br>卡密类型:月卡<br>激活时间:2024-01-01<br>到期时间:2024-02-01",
                   {},
                   true,
                   {"激活卡密:K-1<br>激活状态:已激活<br>卡密类型:月卡<br>激活时间:2024-01-01<br>到期时间:2024-02-01"},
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
        SearchCase{"CircumflexAfterAFinalLineFeed", "^", "a\n", {}, true, {"", ""}, {}},
        SearchCase{"CircumflexSingleLine", "^", "a\n", {.multiline = false}, true, {""}, {}},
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

// Repeat bounds above 65535 (PCRE2's own limit): the lengths of the matches and of their groups.
struct LargeRepeatCase {
    const char* name;
    std::string pattern;
    std::string subject;
    // Lengths keep the rows and any failure output readable, where the texts would run to 100000
    // characters and more.
    std::vector<std::vector<std::size_t>> lengths;  // per match: the whole match, then each group
};

void PrintTo(const LargeRepeatCase& c, std::ostream* out) { *out << c.name; }

// Repeats a text of any length; the count constructor of std::string, used in the other rows,
// repeats one character only.
std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

class LargeRepeat : public testing::TestWithParam<LargeRepeatCase> {};

TEST_P(LargeRepeat, MatchesAsOneRepeatWould)
{
    const LargeRepeatCase& c = GetParam();
    RegexObject regex;
    // Holds for the rows with no matches too: a bound that is not reached is no failure of the
    // search.
    ASSERT_TRUE(regex.search(c.pattern, c.subject));
    // Built in the shape of the expected lists, so one comparison covers the number of matches,
    // their lengths and their groups.
    std::vector<std::vector<std::size_t>> lengths;
    for (int match = 1; match <= regex.match_count(); ++match) {
        // The reference stays valid through the inner loop, because lengths grows again only in
        // the next round.
        std::vector<std::size_t>& found = lengths.emplace_back();
        found.push_back(regex.match_text(match).size());
        for (int group = 1; group <= regex.submatch_count(); ++group) {
            found.push_back(regex.submatch_text(match, group).size());
        }
    }
    EXPECT_EQ(lengths, c.lengths);
}

// In GreedyGivesBack the first group could take all 70000, but the second needs 6000, so it
// settles at 64000. GreedyTakesAll has a second match, empty at the end, since both of its groups
// may be empty. PossessiveGivesNothingBack takes all 100 and leaves none for the last a. In
// ControlEscapeWithoutALetter no letter follows \c, so the backslash is itself and only the c
// repeats: 1 + 70000. UnclosedBraceIsText matches its own 10 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LargeRepeat,
    testing::Values(
        LargeRepeatCase{"UpperBound", "a{1,100000}", std::string(100001, 'a'), {{100000}, {1}}},
        LargeRepeatCase{"ExactCount", "a{100000}", std::string(200001, 'a'), {{100000}, {100000}}},
        LargeRepeatCase{"ExactCountNotReached", "^a{100000}", std::string(99999, 'a'), {}},
        LargeRepeatCase{"LowerBoundOnly", "a{70000,}b", std::string(150000, 'a') + "b", {{150001}}},
        LargeRepeatCase{"LowerBoundNotReached", "^a{70000,}", std::string(69999, 'a'), {}},
        LargeRepeatCase{"BothBoundsLarge", "a{70000,140000}", std::string(150000, 'a'), {{140000}}},
        // The greedy repeat tries the largest count first and gives back across its 65535-long parts.
        LargeRepeatCase{"GreedyTakesAll", "(a{0,100000})(a*)", std::string(70000, 'a'), {{70000, 70000, 0}, {0, 0, 0}}},
        LargeRepeatCase{"GreedyGivesBack", "(a{0,200000})(a{6000})", std::string(70000, 'a'), {{70000, 64000, 6000}}},
        // The lazy one tries the smallest count first and takes more across those parts.
        LargeRepeatCase{"LazyTakesLeast", "(a{1,100000}?)(a*)", std::string(70000, 'a'), {{70000, 1, 69999}}},
        LargeRepeatCase{"LazyTakesMore", "(a{1,200000}?)b", std::string(140000, 'a') + "b", {{140001, 140000}}},
        LargeRepeatCase{"PossessiveGivesNothingBack", "a{1,100000}+a", std::string(100, 'a'), {}},
        LargeRepeatCase{"ClassEscapeAndDot",
                        "[ab]{70000}\\d{70000}.{70000}",
                        repeated("ab", 35000) + std::string(70000, '7') + std::string(70000, '.'),
                        {{210000}}},
        LargeRepeatCase{"AfterAnAlternative", "x|b{70000}", "x" + std::string(70000, 'b'), {{1}, {70000}}},
        LargeRepeatCase{"ControlEscapeWithoutALetter", "\\c{70000}", "\\" + std::string(70000, 'c'), {{70001}}},
        LargeRepeatCase{"UnclosedBraceIsText", "a{1,100000", "a{1,100000", {{10}}}),
    [](const testing::TestParamInfo<LargeRepeatCase>& info) { return std::string(info.param.name); });

// A repeated group is compiled as copies of itself, which keep no sound order for
// its groups and choices once split; such bounds still fail, as do bounds beyond 2^32.
TEST(LargeRepeat, GroupsAndHugeBoundsDoNotCompile)
{
    // The subject is two characters long, so a false result comes from the pattern and not from a
    // long run.
    for (const char* pattern : {"(a){100000}", "(?:ab){1,100000}", "a{99999999999}"}) {
        RegexObject regex;
        EXPECT_FALSE(regex.search(pattern, "ab")) << pattern;
    }
}

// The "!" keeps $ from matching after the last a, and the nested repeats can share out 9999
// letters in exponentially many ways. The search has to give up with false, and then reads like
// one without matches.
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

// The group goes round once for each of the 10000 characters. Unlike the patterns above it has a
// match to find, so the length of the run alone must not make the search fail.
TEST(RegexSearchLimits, LongRepetitionBeyondTheJitStackStillMatches)
{
    RegexObject regex;
    const std::string subject(10000, 'a');
    ASSERT_TRUE(regex.search("(a|b)*", subject));
    ASSERT_EQ(regex.match_count(), 2);  // the whole subject, then the empty text at its end
    EXPECT_EQ(regex.match_text(1), subject);
    // A repeated group keeps the text of its last round only, here a single a.
    EXPECT_EQ(regex.submatch_text(1, 1), "a");
}

}  // namespace
