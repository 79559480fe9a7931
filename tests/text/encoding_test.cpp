// Code-page conversions: exact bytes for the cases that answer bodies and texts meet.
#include <gtest/gtest.h>

#include <string>

#include "common/text/encoding.h"

namespace {

Bytes hex(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

std::string raw(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values) text.push_back(static_cast<char>(value));
    return text;
}

struct Utf8ToGbkCase {
    const char* name;
    Bytes utf8;
    std::string gbk;
};

void PrintTo(const Utf8ToGbkCase& c, std::ostream* out) { *out << c.name; }

class Utf8ToGbk : public testing::TestWithParam<Utf8ToGbkCase> {};

TEST_P(Utf8ToGbk, GivesExactBytes) { EXPECT_EQ(utf8_to_gbk(GetParam().utf8), GetParam().gbk); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToGbk,
    testing::Values(
        // 星星清粉 (UTF-8, 12 bytes) -> the same four characters in GBK, 8 bytes.
        Utf8ToGbkCase{"ServiceName", bytes_of(reinterpret_cast<const char*>(u8"星星清粉")),
                      raw({0xD0, 0xC7, 0xD0, 0xC7, 0xC7, 0xE5, 0xB7, 0xDB})},
        // Long ASCII runs around non-ASCII ones, as in a real answer.
        Utf8ToGbkCase{
            "MixedAnswer",
            bytes_of(reinterpret_cast<const char*>(u8"{\"code\":200,\"msg\":\"星星清粉\",\"data\":\xff\"ok\"}")),
            "{\"code\":200,\"msg\":\"" + raw({0xD0, 0xC7, 0xD0, 0xC7, 0xC7, 0xE5, 0xB7, 0xDB}) +
                "\",\"data\":?\"ok\"}"},
        Utf8ToGbkCase{"Empty", {}, ""}, Utf8ToGbkCase{"LeadingZeroByte", hex({0x00, 0x41}), ""},
        Utf8ToGbkCase{"StopsAtZeroByte", hex({0x41, 0x00, 0x42}), "A"},
        Utf8ToGbkCase{"EuroSign", hex({0xE2, 0x82, 0xAC}), raw({0x80})},
        Utf8ToGbkCase{"IdeographicSpace", hex({0xE3, 0x80, 0x80}), raw({0xA1, 0xA1})},
        // U+FFFD has no GBK form, so invalid UTF-8 ends up as "?".
        Utf8ToGbkCase{"InvalidByte", hex({0x41, 0xFF, 0x42}), "A?B"},
        // One replacement for a truncated sequence, the ASCII after it survives.
        Utf8ToGbkCase{"TruncatedSequence", hex({0xE6, 0x98, 0x41}), "?A"},
        Utf8ToGbkCase{"TruncatedAtEnd", hex({0x41, 0xE6, 0x98}), "A?"},
        Utf8ToGbkCase{"Overlong", hex({0xC0, 0xAF}), "??"},
        Utf8ToGbkCase{"EncodedSurrogate", hex({0xED, 0xA0, 0x80}), "???"},
        // The byte-order mark is converted, not stripped; GBK has no form of it.
        Utf8ToGbkCase{"ByteOrderMarkKept", hex({0xEF, 0xBB, 0xBF, 0x7B, 0x7D}), "?{}"},
        Utf8ToGbkCase{"UnmappableLetter", bytes_of(reinterpret_cast<const char*>(u8"a\u0E01b")), "a?b"},
        // A character outside the BMP is two UTF-16 units, each replaced.
        Utf8ToGbkCase{"UnmappableSupplementary", hex({0xF0, 0x9F, 0x98, 0x80}), "??"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToUtf16, SingleLetterEndsWithOneZeroUnit)
{
    EXPECT_EQ(to_utf16(bytes_of("A"), codepage_gbk), hex({0x41, 0x00, 0x00, 0x00}));
    EXPECT_EQ(to_utf16(bytes_of("A"), codepage_utf8), hex({0x41, 0x00, 0x00, 0x00}));
}

TEST(ToUtf16, EmptyOrZeroFirstGivesEmpty)
{
    EXPECT_TRUE(to_utf16({}, codepage_gbk).empty());
    EXPECT_TRUE(to_utf16(hex({0x00, 0x41}), codepage_utf8).empty());
}

TEST(ToUtf16, UnknownCodePageGivesEmpty) { EXPECT_TRUE(to_utf16(bytes_of("A"), 4242).empty()); }

TEST(ToUtf16, GbkCharactersAndUndefinedSequences)
{
    // 0x80 is the euro sign in this code page; a lead byte with a trail-range byte that
    // names no character is one "?", a lead byte before ASCII is one "?" and the ASCII stays.
    EXPECT_EQ(to_utf16(hex({0x80, 0xB0, 0xA1}), codepage_gbk), hex({0xAC, 0x20, 0x4A, 0x55, 0, 0}));
    EXPECT_EQ(to_utf16(hex({0x81, 0x20, 0x41}), codepage_gbk), hex({0x3F, 0, 0x20, 0, 0x41, 0, 0, 0}));
    EXPECT_EQ(to_utf16(hex({0xA2, 0xA0, 0x41}), codepage_gbk), hex({0x3F, 0, 0x41, 0, 0, 0}));
    EXPECT_EQ(to_utf16(hex({0x41, 0xB0}), codepage_gbk), hex({0x41, 0, 0x3F, 0, 0, 0}));
    EXPECT_EQ(to_utf16(hex({0xFF, 0x41}), codepage_gbk), hex({0x3F, 0, 0x41, 0, 0, 0}));
}

TEST(ToUtf16, AnsiCodePageIsGbk)
{
    EXPECT_EQ(to_utf16(hex({0xB0, 0xA1}), codepage_ansi), to_utf16(hex({0xB0, 0xA1}), codepage_gbk));
}

TEST(FromUtf16, NoTerminatorAndStopsAtZeroUnit)
{
    EXPECT_EQ(from_utf16(hex({0x4A, 0x55, 0x41, 0x00}), codepage_gbk), hex({0xB0, 0xA1, 0x41}));
    EXPECT_EQ(from_utf16(hex({0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), codepage_gbk), hex({0x41}));
    EXPECT_TRUE(from_utf16({}, codepage_gbk).empty());
    EXPECT_TRUE(from_utf16(hex({0x00, 0x00, 0x41, 0x00}), codepage_gbk).empty());
    // An odd last byte reads as a unit with a zero high byte.
    EXPECT_EQ(from_utf16(hex({0x41, 0x00, 0x42}), codepage_gbk), hex({0x41, 0x42}));
}

TEST(FromUtf16, LoneSurrogatesBecomeDefaultCharacter)
{
    // Lone high, lone low, high at the very end.
    EXPECT_EQ(from_utf16(hex({0x00, 0xD8, 0x41, 0x00}), codepage_gbk), bytes_of("?A"));
    EXPECT_EQ(from_utf16(hex({0x41, 0x00, 0x00, 0xDC, 0x42, 0x00}), codepage_gbk), bytes_of("A?B"));
    EXPECT_EQ(from_utf16(hex({0x41, 0x00, 0x00, 0xD8}), codepage_gbk), bytes_of("A?"));
    // UTF-8 has a replacement character of its own.
    EXPECT_EQ(from_utf16(hex({0x00, 0xD8, 0x41, 0x00}), codepage_utf8), hex({0xEF, 0xBF, 0xBD, 0x41}));
    // A proper pair becomes one four-byte UTF-8 character.
    EXPECT_EQ(from_utf16(hex({0x3D, 0xD8, 0x00, 0xDE}), codepage_utf8), hex({0xF0, 0x9F, 0x98, 0x80}));
}

TEST(Utf16ToText, DefaultCodePageIsGbkAndGbkNamesIt)
{
    const Bytes utf16 = hex({0x1F, 0x66, 0x1F, 0x66, 0x00, 0x00});  // 星星
    EXPECT_EQ(utf16_to_text(utf16), raw({0xD0, 0xC7, 0xD0, 0xC7}));
    EXPECT_EQ(utf16_to_gbk(utf16), raw({0xD0, 0xC7, 0xD0, 0xC7}));
}

TEST(GbkToUtf16, TextWithoutTerminatorGetsOne)
{
    EXPECT_EQ(gbk_to_utf16("星星"), hex({0x1F, 0x66, 0x1F, 0x66, 0x00, 0x00}));
    EXPECT_TRUE(gbk_to_utf16("").empty());
}

TEST(GbkToUtf8, RoundTripsThroughUtf8)
{
    const std::string gbk = "熊猫清粉 * 正在获取二维码请等待...\r\n";
    const std::string utf8 = gbk_to_utf8(gbk);
    EXPECT_EQ(utf8, reinterpret_cast<const char*>(u8"熊猫清粉 * 正在获取二维码请等待...\r\n"));
    EXPECT_EQ(utf8_to_gbk(utf8), gbk);
    EXPECT_EQ(gbk_to_utf8(""), "");
}

TEST(Conversions, LongTextCrossesInternalBuffers)
{
    std::string gbk;
    for (int i = 0; i < 20000; ++i) gbk += (i % 3 == 0) ? "星" : (i % 3 == 1 ? "A" : "\x81\x20");
    const std::string back = utf8_to_gbk(gbk_to_utf8(gbk));
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += (i % 3 == 0) ? "星" : (i % 3 == 1 ? "A" : "? ");
    EXPECT_EQ(back, expected);
}

}  // namespace
