// The JSON grammar (RFC 8259) as parse reads it, and numbers as texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/json/json_document.h"
#include "common/json/number_text.h"

namespace {

// Parses with the error record requested; true when the text was valid JSON.
bool accepted(const std::string& text, bool direct)
{
    JsonDocument document;
    JsonError error;
    // The return value of parse is dropped and the verdict is read from the error record, so the
    // record must be a fresh one for each call: a number left by an earlier text would make a
    // valid one look refused.
    document.parse(text, direct, &error, true);
    return error.number == 0;
}

TEST(JsonGrammar, AcceptsValidTexts)
{
    const char* valid[] = {
        "0",
        "-0",
        "1",
        "-1",
        "10",
        "1.5",
        "-1.5",
        "0.0",
        "0.25e3",
        "1e5",
        "1E5",
        "1e+5",
        "1e-5",
        "-1.5E-5",
        "123456789012345678901234567890",
        "1.7976931348623157e308",
        "5e-324",
        "1e-400",
        "1e400",
        "-1e400",
        "[1e400]",
        "true",
        "false",
        "null",
        "[]",
        "{}",
        "[[]]",
        "[{}]",
        "{\"\":0}",
        "[1,2]",
        "[null,true,false]",
        "{\"a\":1,\"b\":[1,{\"c\":{}}]}",
        " \t\r\n[ 1 , 2 ] \t\r\n",
        "\n{\n\"a\"\n:\n1\n}\n",
        "  7  ",
        "\"\"",
        "\"abc\"",
        R"("\"\\\/\b\f\n\r\t")",
        R"("\u0041\u00e9\u4E2D")",
        R"("\uD83D\uDE00")",
        R"("\u0000")",
        "\"中文\"",
        "\"'\"",
        "\"a/b\"",
        "\"\x7f\"",
        // half a surrogate pair, kept as one unit
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        R"("\ud800\ud800")",
        R"("\udbff")",
        R"("\udc00\ud800")",
        R"(["x\udfff"])",
    };
    for (const char* text : valid) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(accepted(text, true));
    }
    // Texts whose value is not itself a text read the same on the default path.
    for (const char* text : valid) {
        // On the default path a text's content is read again as JSON: "abc" in quotes would yield
        // the bare word abc and fail. Looking at the first character is enough only while no
        // quoted entry has white space in front of its quote.
        if (text[0] == '"') continue;
        SCOPED_TRACE(text);
        EXPECT_TRUE(accepted(text, false));
    }
}

TEST(JsonGrammar, RejectsInvalidTexts)
{
    const char* invalid[] = {
        // structure
        "[",
        "]",
        "{",
        "}",
        "[1,]",
        "[,1]",
        "[1,,2]",
        "{\"a\":1,}",
        "{,}",
        "{\"a\"}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{a:1}",
        "{'a':1}",
        "['a']",
        "[1 2]",
        "{\"a\":1 \"b\":2}",
        "{1:2}",
        "{\"a\":1]",
        "[1}",
        "[]]",
        "{}}",
        // literals
        "tru",
        "True",
        "nul",
        "nulll",
        "undefined",
        "NaN",
        "Infinity",
        "-Infinity",
        // numbers
        "01",
        "-01",
        "00",
        "1.",
        ".1",
        "+1",
        "1e",
        "1e+",
        "1E-",
        "-",
        "--1",
        "0x10",
        "1.0e",
        "1e1.5",
        "- 1",
        "1_000",
        // strings and escapes
        "\"abc",
        "\"",
        "\"\\",
        R"("\x41")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\a")",
        R"("\U0041")",
        R"("\'")",
        "\"\t\"",
        "\"\n\"",
        "\"a\rb\"",
        "\"\x1f\"",
        R"(["\u00"])",
        R"("\ud800\u00")",
        R"("\ud800\x")",
        // white space the grammar does not know
        "\f1",
        "\v1",
        "1\f",
        "\xa1\xa1"
        "1",
        "/*c*/1",
        "1//c",
        "#1",
        // trailing garbage
        "1 2",
        "{} {}",
        "[1]x",
        "\"a\"\"b\"",
        "truefalse",
        "null,",
        "{\"a\":1};",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(accepted(text, true));
        EXPECT_FALSE(accepted(text, false));
        // Checks what the helper ignores: the return value, and the root after a failure. An
        // unparsed document holds an object, so "null" shows that the failed parse replaced the
        // root.
        JsonDocument document;
        EXPECT_FALSE(document.parse(text));
        EXPECT_EQ(document.to_text(), "null");
    }
}

TEST(JsonGrammar, NumbersReadAndWrite)
{
    struct Case {
        const char* json;
        const char* text;
        const char* written = nullptr;  // the JSON form when it is not `text`
    };
    // Plain digits are used from 1e-6 up to just below 1e21, and an exponent outside that: 1e20 is
    // written with all its zeros, 1e21 as 1e+21. 9007199254740993 is 2^53 + 1, which a double
    // can't hold, so it reads as the even neighbour ending in 2. Range is judged on the whole
    // value, not the exponent: 0.00001e309 is 1e304 and stays finite.
    const Case cases[] = {
        {"2.50", "2.5"},
        {"100", "100"},
        {"-0", "0"},
        {"-0.0", "0"},
        {"1e21", "1e+21"},
        {"1e20", "100000000000000000000"},
        {"123456789012345678901", "123456789012345680000"},
        {"1e-7", "1e-7"},
        {"1.5e-7", "1.5e-7"},
        {"0.000001", "0.000001"},
        {"0.0000012345", "0.0000012345"},
        {"123.456", "123.456"},
        {"1E2", "100"},
        {"9007199254740993", "9007199254740992"},
        {"123e20", "1.23e+22"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324"},
        {"1e-400", "0"},
        {"-1e-400", "0"},
        {"0.1", "0.1"},
        {"-12.5e-3", "-0.0125"},
        {"999999999999999", "999999999999999"},
        {"1000000000000000000000000", "1e+24"},
        // Beyond a double's range: Infinity, which JSON writes as null.
        {"1e400", "Infinity", "null"},
        {"-1e400", "-Infinity", "null"},
        {"123456789e999", "Infinity", "null"},
        {"0.00001e309", "1e+304"},
        {"1.7976931348623159e308", "Infinity", "null"},  // just past the largest double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonDocument document;
        // The object around the number gives it a path, so one parse serves both the text read at
        // n and the JSON written back.
        ASSERT_TRUE(document.parse(std::string("{\"n\":") + c.json + "}"));
        EXPECT_EQ(document.get_text("n"), c.text);
        // Rows with two strings leave written null and expect the same form in both places.
        EXPECT_EQ(document.to_text(), std::string("{\"n\":") + (c.written ? c.written : c.text) + "}");
    }
}

// Calls number_text directly, without the parser, because some values, such as NaN, have no JSON
// spelling to parse.
TEST(JsonGrammar, NumberTextOfComputedValues)
{
    struct Case {
        double value;
        const char* text;
    };
    // 999999999999999868928 is the largest double below 1e21 and so still gets plain digits: its
    // shortest form that reads back is sixteen nines, padded with five zeros. 2^64 is padded the
    // same way, while 2^70 is past 1e21 and takes an exponent.
    const Case cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {-2.0 / 3, "-0.6666666666666666"},
        {1e21, "1e+21"},
        {999999999999999868928.0, "999999999999999900000"},
        {1e-6, "0.000001"},
        {9.99999999999999e-7, "9.99999999999999e-7"},
        {9007199254740994.0, "9007199254740994"},
        {std::ldexp(1.0, 64), "18446744073709552000"},
        {std::ldexp(1.0, 70), "1.1805916207174113e+21"},
        {4.35, "4.35"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(detail::number_text(c.value), c.text);
    }
}

}  // namespace
