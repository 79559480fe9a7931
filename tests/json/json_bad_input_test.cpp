// Hostile and broken answers: each gives a clear false or empty result, never a
// crash, a hang or an exhausted stack (this runs under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/json/json_document.h"
#include "common/json/json_parser.h"
#include "common/text/encoding.h"

namespace {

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

TEST(JsonBadInput, ZeroBytesAreRefusedWhereTheyStand)
{
    const std::string cases[] = {
        std::string("{\"a\":1}\0", 8),
        std::string("{\"a\":\"x\0y\"}", 11),
        std::string("\0{}", 3),
        std::string("{\"中\":\"\0\"}", 9),
    };
    for (const std::string& text : cases) {
        JsonDocument document;
        JsonError error;
        EXPECT_FALSE(document.parse(text, false, &error, true));
        EXPECT_NE(error.number, 0);
        EXPECT_EQ(document.to_text(), "null");
    }
    JsonDocument document;
    JsonError error;
    document.parse(std::string("{\"a\":1}\0", 8), false, &error, true);
    EXPECT_EQ(error.column, 8);
}

TEST(JsonBadInput, UnpairedSurrogatesAndHugeNumbers)
{
    const char* cases[] = {R"("\ud800")", R"(["\udfff"])", R"({"a":"\ud800\ud800"})", R"({"a":"x\ud83d"})",
                           "1e400", "[1,-1e400]", "{\"big\":123456789e999}"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        JsonDocument document;
        EXPECT_FALSE(document.parse(text));
        EXPECT_FALSE(document.parse(text, true));
        EXPECT_EQ(document.get_text(""), "");
    }
}

TEST(JsonBadInput, InvalidUtf8IsRefusedByTheParser)
{
    // Inside a document texts are UTF-8; whatever reaches the parser is checked.
    const char* cases[] = {
        "\"\x80\"",             // continuation byte alone
        "\"\xc3\"",             // cut short
        "\"\xc3\x28\"",         // bad continuation
        "\"\xc0\xaf\"",         // overlong
        "\"\xe0\x80\xaf\"",     // overlong
        "\"\xed\xa0\x80\"",     // surrogate
        "\"\xf4\x90\x80\x80\"", // above U+10FFFF
        "\"\xf8\x88\x80\x80\x80\"",
        "\"\xff\"",
        "[\xc3\xa9]",  // valid UTF-8, but outside a string
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        JsonValue value;
        JsonParseFailure failure;
        EXPECT_FALSE(parse_json_text(text, JsonTextEncoding::utf8, value, failure));
    }
    JsonValue value;
    JsonParseFailure failure;
    EXPECT_TRUE(parse_json_text("\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"", JsonTextEncoding::utf8, value, failure));
}

TEST(JsonBadInput, InvalidBytesInAnswersBecomeReplacementCharacters)
{
    // The answer path: UTF-8 bytes to GBK, then parse. Bytes that are not UTF-8
    // (or not GBK) become replacement characters, and the document still reads.
    JsonDocument document;
    ASSERT_TRUE(document.parse(utf8_to_gbk(std::string_view("{\"msg\":\"a\xff\xfe" "b\",\"code\":1}"))));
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
