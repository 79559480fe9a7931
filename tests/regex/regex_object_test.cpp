// Reading a search back: byte positions, the pattern, copies and replacing.
#include <gtest/gtest.h>

#include <string>

#include "common/regex/regex_object.h"

namespace {

// Checks what a RegexObject gives back after a search: match and group texts with their byte
// offsets, the pattern, copies and replacements. One search fills the object and the later calls
// read from it, counting matches and groups from 1. Two tables each feed a parameterized test, and
// plain tests cover the object before a search, after a failed one and after a copy.
struct PositionCase {
    const char* name;
    std::string pattern;
    std::string subject;
    int match;
    int group;  // 0: the match itself
    std::string text;
    // Counted from 0. A Chinese character takes two bytes in these strings, so offsets run ahead
    // of character indexes: in "中中xy" the y is character 3 but byte 5.
    int position;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class RegexPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(RegexPosition, IsTheByteOffsetFoundFromTheCharacterIndex)
{
    const PositionCase& c = GetParam();
    RegexObject regex;
    ASSERT_TRUE(regex.search(c.pattern, c.subject));
    // No row expects 99, so a call that leaves position unwritten fails the check below.
    int position = 99;
    const std::string text = c.group == 0 ? regex.match_text(c.match, &position, true)
                                          : regex.submatch_text(c.match, c.group, &position, true);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(position, c.position);
}

// In EqualTextBeforeTheMatch the second b has character index 5, and looking from byte 5 meets the
// first b at byte 6, the position expected. In GroupThatDidNotTakePart the empty text lands at 2
// and not at 1, because byte 1 is the second half of the Chinese character.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexPosition,
    testing::Values(
        // Character index 1, byte offset 2.
        PositionCase{"AfterAChineseCharacter", "ab", "中ab", 1, 0, "ab", 2},
        // Character index 4 falls on the second byte of the third character (bytes 3 and 4).
        PositionCase{"IndexOnASecondByte", "b", "中a中中b", 1, 0, "b", 7},
        PositionCase{"Group", "x(y)", "中中xy", 1, 1, "y", 5},
        // A group's text is searched from its match's index, so an equal text before it is found first.
        PositionCase{"GroupSearchedFromItsMatch", "a(a)", "中aa", 1, 1, "a", 2},
        PositionCase{"EqualTextBeforeTheMatch", "b", "中中中b b", 2, 0, "b", 6},
        PositionCase{"GroupThatDidNotTakePart", "x(y)?", "中x", 1, 1, "", 2}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// position keeps its 99 in three cases: the flag is false, the match number is too high, or the
// pattern has no such group. A null pointer is accepted even with the flag set.
TEST(RegexPosition, WrittenOnlyWhenAskedForAndFound)
{
    RegexObject regex;
    ASSERT_TRUE(regex.search("b", "中b"));
    int position = 99;
    EXPECT_EQ(regex.match_text(1, &position, false), "b");
    EXPECT_EQ(position, 99);
    EXPECT_EQ(regex.match_text(2, &position, true), "");
    EXPECT_EQ(position, 99);
    EXPECT_EQ(regex.submatch_text(1, 1, &position, true), "");
    EXPECT_EQ(position, 99);
    EXPECT_EQ(regex.match_text(1, nullptr, true), "b");
}

TEST(RegexPattern, IsTheLatestSearchsPattern)
{
    RegexObject regex;
    EXPECT_EQ(regex.pattern(), "");
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.submatch_count(), 0);
    EXPECT_EQ(regex.match_text(1), "");

    // The pattern kept is the one after each marker became a quote, not the text passed in.
    regex.search("#引号(中)#引号", "\"中\"", {.quote_marker = true});
    EXPECT_EQ(regex.pattern(), "\"(中)\"");
    // Kept also when it does not compile.
    EXPECT_FALSE(regex.search("a(", "a("));
    EXPECT_EQ(regex.pattern(), "a(");
    // The search before had one group; a failed compile brings the count back to 0.
    EXPECT_EQ(regex.submatch_count(), 0);
}

TEST(RegexCopy, SharesTheSearchUntilTheOriginalSearchesAgain)
{
    RegexObject original;
    ASSERT_TRUE(original.search("(\\d)", "a1b2"));
    const RegexObject twin = original.copy();
    EXPECT_EQ(twin.match_count(), 2);

    // This search runs but finds nothing. It gives the original new results, while the twin goes
    // on reading the first search, its subject included, as replace below needs.
    ASSERT_TRUE(original.search("x", "y"));
    EXPECT_EQ(original.match_count(), 0);
    EXPECT_EQ(twin.pattern(), "(\\d)");
    EXPECT_EQ(twin.match_count(), 2);
    EXPECT_EQ(twin.submatch_text(2, 1), "2");
    int position = 0;
    EXPECT_EQ(twin.match_text(2, &position, true), "2");
    // The digits of "a1b2" are at offsets 1 and 3.
    EXPECT_EQ(position, 3);
    EXPECT_EQ(twin.replace("<$1>"), "a<1>b<2>");

    const RegexObject blank = RegexObject().copy();
    EXPECT_EQ(blank.pattern(), "");
    EXPECT_EQ(blank.match_count(), 0);
}

struct ReplaceCase {
    const char* name;
    std::string pattern;
    std::string subject;
    // Empty braces take the defaults: global, multiline and ignoring letter case.
    RegexSearchOptions options;
    std::string replacement;
    std::string result;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class RegexReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, GivesTheSubjectWithMatchesReplaced)
{
    const ReplaceCase& c = GetParam();
    RegexObject regex;
    ASSERT_TRUE(regex.search(c.pattern, c.subject, c.options));
    EXPECT_EQ(regex.replace(c.replacement), c.result);
}

// "$10" means group 10 if the pattern has one, otherwise group 1 followed by a 0: with the single
// group b it gives "b0", with ten groups it gives j, and "$01" after it gives a. "$0" and a lone
// "$" stay as text. In EmptyMatches, x* matches before a, before b and at the end, hence three
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplace,
    testing::Values(ReplaceCase{"Global", "(\\d)", "a1b2", {}, "<$1>", "a<1>b<2>"},
                    ReplaceCase{"FirstOnly", "(\\d)", "a1b2", {.global = false}, "<$1>", "a<1>b2"},
                    ReplaceCase{"NoMatch", "z", "abc", {}, "-", "abc"},
                    ReplaceCase{"MatchBeforeAfterDollar", "b", "abc", {}, "[$`|$&|$'|$$]", "a[a|b|c|$]c"},
                    ReplaceCase{"UnknownReferencesStay", "(b)", "abc", {}, "$0$2$x$", "a$0$2$x$c"},
                    ReplaceCase{"OneDigitWhenTwoNameNoGroup", "(b)", "abc", {}, "$10", "ab0c"},
                    ReplaceCase{"TwoDigits", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", {}, "$10$01", "ja"},
                    ReplaceCase{"GroupThatDidNotTakePart", "(x)?b", "abc", {}, "[$1]", "a[]c"},
                    ReplaceCase{"ChineseText", "(中)", "一中二中", {}, "「$1」", "一「中」二「中」"},
                    ReplaceCase{"EmptyMatches", "x*", "ab", {}, "-", "-a-b-"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(RegexReplace, EmptyBeforeASearchAndAfterAFailedOne)
{
    RegexObject regex;
    EXPECT_EQ(regex.replace("x"), "");
    ASSERT_TRUE(regex.search("b", "abc"));
    // A failed search drops the earlier subject too, so replace gives an empty text. A search that
    // merely finds nothing gives the subject back unchanged, as in the NoMatch row.
    ASSERT_FALSE(regex.search("[", "abc"));
    EXPECT_EQ(regex.replace("x"), "");
}

}  // namespace
