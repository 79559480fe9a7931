// The engine's reader of skin descriptions, compiled for the host.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/skin/skin_engine_c.h"

namespace {

// A complete description, one line a key; slot colours are 0x0101NN with NN
// the slot number, so a colour that lands in the wrong slot shows.
std::vector<std::string> fixture_lines()
{
    std::vector<std::string> lines{"name = Test", "scheme = gtk+", "font.face = Noto Sans CJK SC", "font.size = 12"};
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        // '#', six digits and the terminator fill the eight bytes; two hex digits hold slot
        // numbers up to 255.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#0101%02X", slot);
        // Keys come from the engine's own slot names, so the fixture grows with the slot list.
        lines.push_back("color." + std::string(skin_slot_name(slot)) + " = " + colour);
    }
    // tint.slots has to stay the last line: two tests below cut characters off the end of the text
    // and count on what stands there.
    lines.insert(lines.end(), {"tint.color = #102030", "tint.step = 4", "tint.slots = frame status_background"});
    return lines;
}

// `end` also follows the last line, so further lines can be appended straight to the result.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The fixture with the line starting with `key` replaced (or removed when
// replacement is empty).
std::string with_line(const std::string& key, const std::string& replacement)
{
    std::vector<std::string> lines;
    for (const std::string& line : fixture_lines()) {
        // rfind with position 0 can match only at the start of the line. It compares a prefix, not
        // a whole key, so a short `key` replaces every line that begins with it: `font` would hit
        // both font lines.
        if (line.rfind(key, 0) == 0) {
            if (!replacement.empty()) lines.push_back(replacement);
        } else {
            lines.push_back(line);
        }
    }
    return joined(lines);
}

TEST(SkinDescription, ReadsEveryKey)
{
    skin_description skin{};
    ASSERT_TRUE(parse(joined(fixture_lines()), skin));
    EXPECT_STREQ(skin.scheme, "gtk+");
    EXPECT_STREQ(skin.font_face, "Noto Sans CJK SC");
    EXPECT_EQ(skin.font_size, 12u);
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        EXPECT_EQ(skin.colors[slot], 0x010100u + slot) << skin_slot_name(slot);
    }
    EXPECT_EQ(skin.tint_color, 0x102030u);
    EXPECT_EQ(skin.tint_step, 4u);
    // Bit n of the mask stands for slot n, so slot numbers must stay below 32.
    EXPECT_EQ(skin.tint_slots, 1u << SKIN_FRAME | 1u << SKIN_STATUS_BACKGROUND);
}

TEST(SkinDescription, AcceptsCommentsBlankLinesCrLfLowerCaseHexAndNoFinalNewline)
{
    std::vector<std::string> lines;
    for (const std::string& line : fixture_lines()) {
        // One line tries four freedoms: a leading tab, no spaces round '=', lower-case digits and
        // trailing spaces.
        lines.push_back(line.rfind("color.frame", 0) == 0 ? "\tcolor.frame=#a0b0c0  " : line);
    }
    // A reader that split at '=' before looking for '#' would take the comment for an unknown key.
    lines.insert(lines.begin(), {"# a comment = with an equals sign", "", "   "});
    std::string text = joined(lines, "\r\n");
    text.resize(text.size() - 2);  // no line end after the last line
    skin_description skin{};
    ASSERT_TRUE(parse(text, skin));
    EXPECT_EQ(skin.colors[SKIN_FRAME], 0xA0B0C0u);
    EXPECT_EQ(skin.tint_slots, 1u << SKIN_FRAME | 1u << SKIN_STATUS_BACKGROUND);
}

TEST(SkinDescription, NameIsOptionalAndTintSlotsMayBeEmpty)
{
    skin_description skin{};
    EXPECT_TRUE(parse(with_line("name", ""), skin));
    ASSERT_TRUE(parse(with_line("tint.slots", "tint.slots ="), skin));
    // The first parse left two bits set in the same struct, so zero here also shows that an empty
    // list clears the mask.
    EXPECT_EQ(skin.tint_slots, 0u);
}

TEST(SkinDescription, RefusesBrokenDescriptions)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Apart from the empty text, each case spoils one thing in an otherwise complete description.
    // The appended lines follow a full fixture, so a missing key cannot be the cause of their
    // refusal. The NUL case passes its length, 4, because a plain literal would end at the NUL;
    // the byte sits in a comment line and is refused even there.
    const std::vector<Case> cases{
        {"empty text", ""},
        {"a colour missing", with_line("color.status_text", "")},
        {"the scheme missing", with_line("scheme", "")},
        {"the font size missing", with_line("font.size", "")},
        {"the tint step missing", with_line("tint.step", "")},
        {"a key twice", joined(fixture_lines()) + "scheme = gleam\n"},
        {"an unknown key", joined(fixture_lines()) + "shadow = 3\n"},
        {"an unknown colour slot", joined(fixture_lines()) + "color.title_bar = #000000\n"},
        {"a line without '='", joined(fixture_lines()) + "scheme gleam\n"},
        {"a colour of five digits", with_line("color.frame", "color.frame = #12345")},
        {"a colour with a non-hex digit", with_line("color.frame", "color.frame = #12345G")},
        {"a colour without '#'", with_line("color.frame", "color.frame = 123456")},
        {"a colour of eight digits", with_line("color.frame", "color.frame = #12345678")},
        {"a font size too small", with_line("font.size", "font.size = 5")},
        {"a font size too large", with_line("font.size", "font.size = 73")},
        {"a font size that is not a number", with_line("font.size", "font.size = 12px")},
        {"a tint step above 255", with_line("tint.step", "tint.step = 256")},
        {"a negative tint step", with_line("tint.step", "tint.step = -1")},
        {"an unknown slot in tint.slots", with_line("tint.slots", "tint.slots = frame menu")},
        {"an empty scheme", with_line("scheme", "scheme =")},
        {"a scheme with a capital", with_line("scheme", "scheme = Gleam")},
        {"a scheme too long", with_line("scheme", "scheme = abcdefghijklmnop")},
        {"an empty font face", with_line("font.face", "font.face =")},
        {"a font face too long", with_line("font.face", "font.face = " + std::string(64, 'a'))},
        {"a control character in the face", with_line("font.face", "font.face = Noto\x01Sans")},
        {"a NUL byte", joined(fixture_lines()) + std::string("# \0\n", 4)},
    };
    for (const Case& c : cases) {
        // A fresh struct for each case keeps one case's values out of the next.
        skin_description skin{};
        EXPECT_FALSE(parse(c.text, skin)) << c.what;
    }
}

TEST(SkinDescription, LengthBoundsTheText)
{
    const std::string text = joined(fixture_lines());
    skin_description skin{};
    const std::string cut = text + "# trailing bytes past the length are never read";
    EXPECT_TRUE(skin_parse_description(cut.data(), static_cast<unsigned>(text.size()), &skin));
    // The six bytes dropped are 'round' and the newline of the last line.
    EXPECT_FALSE(skin_parse_description(text.data(), static_cast<unsigned>(text.size() - 6), &skin))
        << "a slot name cut to 'status_backg' is unknown";
}

TEST(SkinDescription, ShippedSkinIsValid)
{
    skin_description skin{};
    // A file that cannot be read arrives as empty text, which the parser refuses, so that fails
    // here too.
    EXPECT_TRUE(parse(read_skin_description(), skin));
}

}  // namespace
