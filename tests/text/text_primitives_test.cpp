// GBK-aware search, case folding, trimming and splitting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text/text_primitives.h"

namespace {

// 癆 is the GBK pair B0 41: its trail byte is the ASCII letter "A".
const std::string trail_a = "\xB0\x41";
const std::string full_width_space = "\xA1\xA1";

TEST(FindText, NeverMatchesOnTrailByte)
{
    EXPECT_EQ(find_text(trail_a, "A"), text_npos);
    EXPECT_EQ(find_text(trail_a, "a", 0, true), text_npos);
    EXPECT_EQ(find_text(trail_a + "A", "A"), 2u);
    EXPECT_EQ(find_text("x" + trail_a + "A", "A"), 3u);
    EXPECT_EQ(find_last_text(trail_a + "A" + trail_a, "A"), 2u);
    EXPECT_FALSE(contains_text(trail_a + trail_a, "A"));
    // A two-byte needle is found on boundaries only: 41 B0 41 holds B0 41 at 1.
    EXPECT_EQ(find_text("A" + trail_a, trail_a), 1u);
    EXPECT_EQ(find_text(trail_a + trail_a, std::string("\x41\xB0")), text_npos);
}

TEST(FindText, IgnoreCaseFoldsAsciiLettersOnly)
{
    EXPECT_EQ(find_text("Content-TYPE: x", "content-type", 0, true), 0u);
    EXPECT_EQ(find_text("Content-TYPE: x", "content-type"), text_npos);
    EXPECT_EQ(find_text("a[b", "A{B", 0, true), text_npos);  // [ and { are not letters
    // The trail byte 41 of 癆 does not fold to 61.
    EXPECT_EQ(find_text(trail_a, std::string("\xB0\x61"), 0, true), text_npos);
    EXPECT_EQ(find_text("x" + trail_a + "Y", trail_a + "y", 0, true), 1u);
    EXPECT_TRUE(starts_with_text("HTTP/1.1 200", "http/", true));
    EXPECT_FALSE(starts_with_text("HTTP/1.1 200", "http/"));
}

TEST(FindText, FromAndLimits)
{
    EXPECT_EQ(find_text("abcabc", "bc", 2), 4u);
    EXPECT_EQ(find_text("abc", "", 1), 1u);
    EXPECT_EQ(find_text("abc", "c", 4), text_npos);
    EXPECT_EQ(find_text("ab", "abc"), text_npos);
    EXPECT_EQ(find_last_text("abcabc", "bc"), 4u);
    EXPECT_EQ(find_last_text("abcabc", "bc", 5), 1u);  // must lie wholly within 5 bytes
    EXPECT_EQ(find_last_text("abcabc", "bc", 6), 4u);
    EXPECT_EQ(find_last_text("abc", "x"), text_npos);
}

TEST(CaseConversion, TrailBytesStay)
{
    EXPECT_EQ(to_lower_ascii("Set-Cookie: ID=AbC"), "set-cookie: id=abc");
    EXPECT_EQ(to_lower_ascii("Q" + trail_a + "Z"), "q" + trail_a + "z");
    EXPECT_EQ(to_upper_ascii("q\xB0\x61z"), "Q\xB0\x61Z");
    EXPECT_EQ(to_lower_ascii("熊猫"), "熊猫");
}

TEST(TrimSpaces, HalfAndFullWidthSpacesOnly)
{
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"  abc  ", "abc"},
        {full_width_space + " abc" + full_width_space + full_width_space, "abc"},
        {"\tabc\r\n", "\tabc\r\n"},  // tabs, CR, LF stay
        {" a b ", "a b"},
        {"   ", ""},
        {full_width_space, ""},
        {"", ""},
        // B0 A1 is a character; the A1 A1 at its end is not a full-width space.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {" 熊猫 ", "熊猫"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_spaces(c.input), c.expected) << c.input;
}

TEST(SplitText, Pieces)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string text, separator;
        Pieces expected;
    } cases[] = {
        {"", ";", {}},
        {"a; b; c", "; ", {"a", "b", "c"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a;", ";", {"a"}},  // no empty last piece
        {";a", ";", {"", "a"}},
        {";", ";", {""}},
        {"a;;", ";", {"a", ""}},
        {"abc", ";", {"abc"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        // The separator A is not found inside 癆.
        {"x" + trail_a + "AyA", "A", {"x" + trail_a, "y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_text(c.text, c.separator), c.expected) << c.text;
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnBoundaries)
{
    EXPECT_EQ(replace_all("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(replace_all(trail_a + "A", "A", "a"), trail_a + "a");
    EXPECT_EQ(replace_all("xAx", "a", "b", true), "xbx");
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(TextAfter, Cases)
{
    const std::string prefix = "data:image/png;base64,";
    struct Case {
        std::string text, marker;
        std::int32_t position;
        bool ignore_case;
        std::string expected;
    } cases[] = {
        {prefix + "QUJD", prefix, -1, false, "QUJD"},
        {"QUJD", prefix, -1, false, ""},
        {prefix + "QQ" + prefix + "Zg", prefix, -1, false, "QQ" + prefix + "Zg"},
        {"", prefix, -1, false, ""},
        {"DATA:x", "data:", -1, true, "x"},
        {"DATA:x", "data:", -1, false, ""},
        // Forward search from byte |position| (1-based).
        {"a=1&a=2", "a=", -3, false, "2"},
        {"a=1&a=2", "a=", -8, false, ""},
        {"a=1&a=2", "a=", -9, false, ""},
        // position >= 0: last occurrence within the first (length - position) bytes.
        {"a=1&a=2", "a=", 0, false, "2"},
        {"a=1&a=2", "a=", 2, false, "1&a=2"},
        {"a=1&a=2", "a=", 5, false, "1&a=2"},
        {"a=1&a=2", "a=", 6, false, ""},
        {"a=1&a=2", "a=", 7, false, ""},
        {"a=1&a=2", "a=", 100, false, ""},
        // Never from the trail byte of 癆 (B0 41).
        {"\xB0\x41=1", "A=", -1, false, ""},
        {"\xB0\x41=1A=2", "A=", -1, false, "2"},
        {"\xB0\x41=1A=2", "a=", 0, true, "2"},
        // A start inside a character moves to the next character.
        {"\xB0\x41=1A=2", "A=", -2, false, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_after(c.text, c.marker, c.position, c.ignore_case), c.expected)
            << c.text << " / " << c.marker << " / " << c.position;
    }
}

TEST(TextAfter, ExtremePositionsAreSafe)
{
    EXPECT_EQ(text_after("abc", "b", INT32_MIN), "");
    EXPECT_EQ(text_after("abc", "b", INT32_MAX), "");
}

}  // namespace
