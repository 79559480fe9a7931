// Hostile and broken answers: each gives a clear false or empty result, never a
// crash, a hang or an exhausted stack (this runs under the sanitizers).
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/json/json_document.h"
#include "common/json/json_parser.h"
#include "platform/codepage/gbk_utf8.h"

namespace {

using detail::json_max_depth;
using detail::JsonParseError;

std::string nested_arrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonBadInput, DeepNestingIsRefusedWithoutRecursion)
{
    JsonDocument document;
    JsonError error;
    EXPECT_FALSE(document.parse(std::string(1000000, '['), false, &error, true));
    EXPECT_EQ(error.number, static_cast<int>(JsonParseError::too_deep));
    EXPECT_EQ(document.to_text(), "null");

    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(document.parse(objects));
    EXPECT_FALSE(document.parse(nested_arrays(100000)));
}

TEST(JsonBadInput, NestingUpToTheLimitWorksEverywhere)
{
    const std::string deepest = nested_arrays(json_max_depth);
    JsonDocument document;
    ASSERT_TRUE(document.parse(deepest));
    EXPECT_EQ(document.to_text(), deepest);
    EXPECT_EQ(document.get_object("").to_text(), deepest);
    EXPECT_EQ(document.get_text(""), "");
    std::vector<std::string> values;
    EXPECT_EQ(document.node_values(values, "", true), 0);
    EXPECT_FALSE(document.parse(nested_arrays(json_max_depth + 1)));

    // Writes may not push a tree past the limit either.
    JsonDocument host;
    EXPECT_FALSE(host.set_json("a", deepest));
    EXPECT_TRUE(host.set_json("a", nested_arrays(json_max_depth - 1)));
    std::string innermost = "a";
    for (int level = 2; level < json_max_depth; ++level) innermost += "[0]";
    EXPECT_EQ(host.get_json(innermost), "[]");
    EXPECT_FALSE(host.add_item("[]", innermost, true));
    EXPECT_TRUE(host.add_item("1", innermost, true));
    EXPECT_TRUE(host.set_json("", deepest));
    JsonDocument merged;
    ASSERT_TRUE(merged.set_json("a", "{}"));
    EXPECT_FALSE(merged.set_text("a", "{\"b\":" + nested_arrays(json_max_depth - 1) + "}", true));
    EXPECT_EQ(merged.to_text(), "{\"a\":{}}");
}

TEST(JsonBadInput, EveryTruncationIsRefused)
{
    const std::string answer =
        R"({"code":1,"msg":"登录成功\n\u4e2d","data":{"session":"s-1","list":[1.5e3,-2,true,false,null,{}]}})";
    for (std::size_t length = 0; length < answer.size(); ++length) {
        SCOPED_TRACE(length);
        JsonDocument document;
        JsonError error;
        EXPECT_FALSE(document.parse(answer.substr(0, length), true, &error, true));
        EXPECT_NE(error.number, 0);
    }
    JsonDocument document;
    EXPECT_TRUE(document.parse(answer));
}

TEST(JsonBadInput, TextsEndAtTheirFirstZeroByte)
{
    struct Case {
        std::string text;
        bool direct;
        bool result;
        const char* root_text;
    };
    const Case cases[] = {
        {std::string("{\"kami\":\"K1\"}\0{\"x\"", 17), false, true, "{\"kami\":\"K1\"}"},
        {std::string("{\"a\":1}\0", 8), true, true, "{\"a\":1}"},
        {std::string("{\"a\":\"x\0y\"}", 11), false, false, "null"},  // the cut leaves a string open
        {std::string("{\"中\":\"\0\"}", 9), false, false, "null"},
        {std::string("[1,\0 2]", 7), false, false, "null"},
        {std::string("7 \0 8", 5), true, true, "7"},
        {std::string("\0{}", 3), false, false, ""},  // an empty text: no value
        {std::string(" \n\0{}", 5), false, false, ""},
        {std::string("\0{}", 3), true, false, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        EXPECT_EQ(document.parse(c.text, c.direct), c.result);
        EXPECT_EQ(document.to_text(), c.root_text);
    }
    JsonDocument document;
    ASSERT_TRUE(document.parse(cases[0].text));
    EXPECT_EQ(document.get_text("kami"), "K1");

    // The error record sees the text as it was read.
    JsonError error;
    EXPECT_FALSE(document.parse(std::string("{\"a\":\"x\0y\"}", 11), false, &error, true));
    EXPECT_EQ(error.number, static_cast<int>(JsonParseError::unexpected_end));
    EXPECT_EQ(error.text, "{\"a\":\"x");
    EXPECT_EQ(error.column, 8);
    EXPECT_FALSE(document.parse(std::string("[tru\0e]", 7), true, &error, true));
    EXPECT_EQ(error.number, static_cast<int>(JsonParseError::unexpected_end));
    EXPECT_EQ(error.column, 5);
}

TEST(JsonBadInput, OutOfRangeNumbersAndLoneSurrogatesKeepTheAnswer)
{
    // As a script reads JSON: a number beyond a double's range is Infinity,
    // written back as null; half a surrogate pair is kept as one unit, read as
    // one "?" in GBK and written back as its escape.
    struct Case {
        const char* text;
        const char* path;
        const char* text_at_path;
        const char* root_text;
    };
    const Case cases[] = {
        {R"({"code":1,"x":1e400})", "x", "Infinity", R"({"code":1,"x":null})"},
        {"[1,-1e400]", "[1]", "-Infinity", "[1,null]"},
        {R"({"big":123456789e999})", "big", "Infinity", R"({"big":null})"},
        {R"({"a":"\ud800"})", "a", "?", R"({"a":"\ud800"})"},
        {R"(["\udfff"])", "[0]", "?", R"(["\udfff"])"},
        {R"({"a":"\ud800\ud800"})", "a", "??", R"({"a":"\ud800\ud800"})"},
        {R"({"a":"x\ud83d"})", "a", "x?", R"({"a":"x\ud83d"})"},
        {R"({"a":"\uDC00\uD800"})", "a", "??", R"({"a":"\udc00\ud800"})"},  // low then high: no pair
        {R"({"a":"\ud83dA\ude00中"})", "a", "?A?中", R"({"a":"\ud83dA\ude00中"})"},
        {R"({"\ud800":1})", "?", "", R"({"\ud800":1})"},  // a name GBK cannot spell: reached by no path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        ASSERT_TRUE(document.parse(c.text));
        EXPECT_EQ(document.get_text(c.path), c.text_at_path);
        EXPECT_EQ(document.to_text(), c.root_text);
        // What is written reads back to the same value.
        JsonDocument again;
        ASSERT_TRUE(again.parse(document.to_text(), true));
        EXPECT_EQ(again.to_text(), c.root_text);
    }

    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"code":1,"x":1e400,"s":"\udc00"})"));
    EXPECT_EQ(document.get_text("code"), "1");
    EXPECT_EQ(document.get_object("code").to_text(), "1");
    EXPECT_EQ(document.get_object("x").to_text(), "null");
    EXPECT_EQ(document.get_number("x"), std::numeric_limits<double>::infinity());
    std::vector<std::string> names;
    ASSERT_EQ(document.member_names(names), 3);
    std::vector<std::string> values;
    ASSERT_EQ(document.node_values(values), 3);
    EXPECT_EQ(values[1], "Infinity");
    EXPECT_EQ(values[2], "?");

    // A text whose content is half a surrogate pair is not JSON on the second reading.
    EXPECT_FALSE(document.parse(R"("\ud800")"));
    EXPECT_EQ(document.to_text(), "null");
    EXPECT_TRUE(document.parse(R"("\ud800")", true));
    EXPECT_EQ(document.to_text(), R"("\ud800")");
}

TEST(JsonBadInput, HalvesOfAPairMeetOnTheSecondReading)
{
    // The outer text keeps a lone low unit after the characters "\ud83d"; read
    // again, the escape gives the high unit, and the two form one character.
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"("\"\\ud83d\ude00\"")"));
    ASSERT_TRUE(document.engine());
    EXPECT_EQ(document.engine()->root.text(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(document.to_text(), "\"??\"");  // a character GBK lacks, not two escapes
}

TEST(JsonBadInput, InvalidUtf8IsRefusedByTheParser)
{
    // Inside a document texts are UTF-8; whatever reaches the parser is checked.
    const char* cases[] = {
        "\"\x80\"",              // continuation byte alone
        "\"\xc3\"",              // cut short
        "\"\xc3\x28\"",          // bad continuation
        "\"\xc0\xaf\"",          // overlong
        "\"\xe0\x80\xaf\"",      // overlong
        "\"\xed\xa0\"",          // a surrogate's form cut short
        "\"\xf4\x90\x80\x80\"",  // above U+10FFFF
        "\"\xf8\x88\x80\x80\x80\"",
        "\"\xff\"",
        "[\xc3\xa9]",      // valid UTF-8, but outside a string
        "[\xed\xa0\x80]",  // a kept lone surrogate, outside a string
    };
    using detail::JsonTextEncoding;
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        detail::JsonTree tree;
        detail::JsonParseFailure failure;
        EXPECT_FALSE(detail::parse_json_text(text, JsonTextEncoding::utf8, tree, tree.root, failure));
    }
    detail::JsonTree tree;
    detail::JsonValue& value = tree.root;
    detail::JsonParseFailure failure;
    EXPECT_TRUE(detail::parse_json_text("\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"", JsonTextEncoding::utf8, tree, value,
                                        failure));
    // A document's texts may hold a kept lone surrogate in its three-byte form;
    // a high one followed by a low one is the pair's character.
    EXPECT_TRUE(detail::parse_json_text("\"\xed\xa0\x80\"", JsonTextEncoding::utf8, tree, value, failure));
    EXPECT_EQ(value.text(), "\xed\xa0\x80");
    EXPECT_TRUE(detail::parse_json_text("\"\xed\xa0\xbd\xed\xb8\x80\"", JsonTextEncoding::utf8, tree, value, failure));
    EXPECT_EQ(value.text(), "\xf0\x9f\x98\x80");
}

TEST(JsonBadInput, InvalidBytesInAnswersBecomeReplacementCharacters)
{
    // The answer path: UTF-8 bytes to GBK, then parse. Bytes that are not UTF-8
    // (or not GBK) become replacement characters, and the document still reads.
    JsonDocument document;
    ASSERT_TRUE(
        document.parse(utf8_to_gbk(std::string_view("{\"msg\":\"a\xff\xfe"
                                                    "b\",\"code\":1}"))));
    EXPECT_EQ(document.get_text("code"), "1");
    EXPECT_EQ(document.get_text("msg").front(), 'a');
    EXPECT_EQ(document.get_text("msg").back(), 'b');

    ASSERT_TRUE(document.parse("{\"msg\":\"\x81\"}"));  // a GBK lead byte alone
    EXPECT_FALSE(document.get_text("msg").empty());
}

TEST(JsonBadInput, HugeStringsAndManyMembers)
{
    std::string payload(20 * 1024 * 1024, 'A');
    JsonDocument document;
    ASSERT_TRUE(document.parse("{\"data\":{\"qr\":\"" + payload + "\"}}"));
    EXPECT_EQ(document.get_text("data.qr").size(), payload.size());

    std::string many = "{";
    for (int i = 0; i < 200000; ++i) many += "\"k" + std::to_string(i % 100000) + "\":" + std::to_string(i) + ",";
    many += "\"end\":0}";
    ASSERT_TRUE(document.parse(many));
    std::vector<std::string> names;
    EXPECT_EQ(document.member_names(names), 100001);
    EXPECT_EQ(document.get_text("k5"), "100005");  // first place, last value
    EXPECT_EQ(names[5], "k5");
}

TEST(JsonBadInput, RandomDamageNeverBreaksTheReader)
{
    const std::string seed =
        R"({"code":1,"msg":"\u767b\u5f55 ok","data":{"session":"abc","list":[1,2.5e-3,[true,null,{"k":"v"}]]}})";
    std::mt19937 random(20240607);
    const std::string alphabet = "{}[]\",:\\u0123456789eE+-.tfnrl \t\n";
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 3); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
            if (text.empty()) text = "[";
        }
        JsonDocument document;
        JsonError error;
        bool ok = document.parse(text, round % 2 == 0, &error, true);
        if (ok) {
            // Whatever was accepted writes out as JSON that reads back the same.
            JsonDocument again;
            EXPECT_TRUE(again.parse(document.to_text(), true)) << text;
            EXPECT_EQ(again.to_text(), document.to_text());
        }
        document.get_text("data.list[2][2].k");
        document.get_object("code").to_text();
    }
}

}  // namespace
