// Reading documents: parse results, get_text, get_object, paths, the writer, copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/json/json_document.h"
#include "common/json/json_writer.h"
#include "platform/base/utf8.h"

namespace {

constexpr const char* login_answer = R"({"code":1,"msg":"ok","data":{"session":"s1"}})";

TEST(JsonRead, FreshDocumentIsAnEmptyObject)
{
    JsonDocument document;
    EXPECT_EQ(document.to_text(), "{}");
    EXPECT_EQ(document.name(), "da");
}

TEST(JsonRead, LoginAnswerByPath)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(login_answer));
    EXPECT_EQ(document.get_text("data.session"), "s1");
    EXPECT_EQ(document.get_text("da.data.session"), "s1");
    EXPECT_EQ(document.get_text("msg"), "ok");
    // A missing last member and a missing step on the way both read as empty text, so get_text
    // alone cannot tell a missing member from an empty one.
    EXPECT_EQ(document.get_text("data.none"), "");
    EXPECT_EQ(document.get_text("none.x"), "");
}

TEST(JsonRead, ParseResultAndRootText)
{
    struct Case {
        const char* text;
        bool result;
        const char* root_text;
    };
    // Without direct reading, a root that is a text has its content parsed once more: "1" in
    // quotes becomes the number 1 and prints without quotes, while "abc" fails because abc is not
    // JSON. The value null gives false although it is valid JSON; 0 and false give true.
    const Case cases[] = {
        {"", false, ""},          // absent
        {"  \r\n\t", false, ""},  // blank: absent
        {"not json", false, "null"},
        {"{\"a\":", false, "null"},
        {"0", true, "0"},
        {"false", true, "false"},
        {"null", false, "null"},
        {"\"\"", false, ""},  // the text's content is read again: empty
        {"\"abc\"", false, "null"},
        {"\"1\"", true, "1"},
        {"\" 2 \"", true, "2"},
        {"\"{\\\"a\\\":[1]}\"", true, "{\"a\":[1]}"},
        {"\"\\\"x\\\"\"", true, "\"x\""},  // read twice, never more
        {"[1,{\"b\":null}]", true, "[1,{\"b\":null}]"},
        {" {\"a\" : 1 , \"b\" : [ ] } ", true, "{\"a\":1,\"b\":[]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        // A failed parse also replaces the root: a document left alone would still print {}, but
        // the failing rows expect an empty text or null.
        EXPECT_EQ(document.parse(c.text), c.result);
        EXPECT_EQ(document.to_text(), c.root_text);
    }
}

TEST(JsonRead, DirectTakesTheValueAsItIs)
{
    struct Case {
        const char* text;
        bool result;
        const char* root_text;
    };
    // Direct reading skips the second parse, so "abc" succeeds and keeps its quotes. Empty and
    // blank text now count as bad JSON and leave null, where the indirect form leaves an absent
    // root that prints as nothing.
    const Case cases[] = {
        {"", false, "null"},  // an empty text is invalid
        {"  ", false, "null"},        {"\"\"", true, "\"\""},
        {"\"abc\"", true, "\"abc\""}, {"\"{\\\"a\\\":1}\"", true, "\"{\\\"a\\\":1}\""},
        {"null", false, "null"},      {"[1]", true, "[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        EXPECT_EQ(document.parse(c.text, true), c.result);
        EXPECT_EQ(document.to_text(), c.root_text);
    }
}

TEST(JsonRead, SecondParseLeavesNothingOfTheFirst)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"a":1,"b":2})"));
    ASSERT_TRUE(document.set_text("c", "x"));
    ASSERT_TRUE(document.parse(R"({"d":4})"));
    EXPECT_EQ(document.to_text(), "{\"d\":4}");
    EXPECT_FALSE(document.parse("oops"));
    EXPECT_EQ(document.get_text("d"), "");
}

TEST(JsonRead, GetTextByKind)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"n":2.50,"h":100,"neg":-1,"z":-0,"big":1e21,"small":1e-7,"t":true,"f":false,)"
                               R"("o":{"x":1},"a":[1,"a",null],"nest":[1,[2,3],null],"oa":[{},[]],"nul":null,)"
                               R"("s":"星星清粉","e":"","cut":"0123456789\u0000after","cut_short":"ab\u0000c",)"
                               R"("ascii":"0123456789abcdef"})"));
    struct Case {
        const char* path;
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {"n", "2.5", "2.5"},
        {"h", "100", "100"},
        {"neg", "-1", "-1"},
        {"z", "0", "0"},
        {"big", "1e+21", "1e+21"},
        {"small", "1e-7", "1e-7"},
        {"t", "true", "true"},
        {"f", "false", "false"},
        {"o", "[object Object]", "{\"x\":1}"},
        {"a", "1,a,", "[1,\"a\",null]"},
        {"nest", "1,2,3,", "[1,[2,3],null]"},
        {"oa", "[object Object],", "[{},[]]"},
        {"nul", "", "null"},
        {"missing", "", ""},
        {"missing.deeper", "", ""},
        {"s", "星星清粉", "\"星星清粉\""},
        {"e", "", "\"\""},
        // A text ends at its first zero byte, wherever it lies among the words read at once.
        {"cut", "0123456789", "\"0123456789\\u0000after\""},
        {"cut_short", "ab", "\"ab\\u0000c\""},
        {"ascii", "0123456789abcdef", "\"0123456789abcdef\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document.get_text(c.path), c.text);
        EXPECT_EQ(document.get_text(c.path, true), c.json);
        EXPECT_EQ(document.get_json(c.path), c.json);
    }
    EXPECT_EQ(document.get_text("s").size(), 8u);  // four GBK characters
}

TEST(JsonRead, GetObjectOfCodeThenToText)
{
    struct Case {
        const char* answer;
        const char* code_text;
    };
    // A text member is parsed like a document of its own: " 2 " gives the number 2, "abc" gives
    // null and a blank text gives an absent root. A missing member, an array root and an answer
    // that failed to parse print as nothing too, so to_text cannot tell them from a blank code.
    const Case cases[] = {
        {R"({"code":1})", "1"},
        {R"({"code":200})", "200"},
        {R"({"code":"1"})", "1"},
        {R"({"code":" 2 "})", "2"},
        {R"({"code":"abc"})", "null"},
        {R"({"code":""})", ""},
        {R"({"code":"  "})", ""},
        {R"({"code":null})", "null"},
        {R"({"code":true})", "true"},
        {R"({"code":{"a":[1]}})", "{\"a\":[1]}"},
        {R"({"code":1,"x":1e400})", "1"},     // one value out of a double's range spoils nothing else
        {R"({"code":2,"x":"\ud800"})", "2"},  // nor does half a surrogate pair
        {R"({"other":1})", ""},
        {R"([1,2])", ""},
        {"not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        JsonDocument answer;
        // The result is not checked because the table holds an answer that is not JSON, and
        // get_object must still work after that failure.
        answer.parse(c.answer);
        JsonDocument code = answer.get_object("code");
        EXPECT_EQ(code.to_text(), c.code_text);
    }
}

TEST(JsonRead, GetObjectIsADeepCopy)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"data":{"list":[1,{"k":"v"}]}})"));
    JsonDocument part = document.get_object("data");
    // The edit goes down into an object inside an array. A copy of the top level only would share
    // that object, and the original would read changed as well.
    ASSERT_TRUE(part.set_text("list[1].k", "changed"));
    EXPECT_EQ(document.get_text("data.list[1].k"), "v");
    EXPECT_EQ(part.get_text("list[1].k"), "changed");
    EXPECT_EQ(part.name(), "da");
}

TEST(JsonRead, PathResolution)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"code":1,"data":{"session":"s1"},"list":[10,20,{"x":"y"}],"3":"three"})"));
    struct Case {
        const char* path;
        const char* text;
    };
    // Malformed paths, such as an empty step, an unclosed bracket or an index that is not a
    // number, read as empty text just like paths that name nothing. The list has three elements,
    // so list[2] is the last and list[3] is past the end.
    const Case cases[] = {
        {"code", "1"},
        {"da.code", "1"},
        {"data.session", "s1"},  // begins with "da" but is read from the root
        {"da.data.session", "s1"},
        {"list[1]", "20"},
        {"da.list[0]", "10"},
        {"list[2].x", "y"},
        {"list[3]", ""},
        {"[3]", "three"},  // an index on an object names the member of that name
        {"list.x", ""},
        {"code.x", ""},
        {"a..b", ""},
        {"list..x", ""},
        {"code.", ""},
        {".code", ""},
        {"list[1", ""},
        {"list[-1]", ""},
        {"list[a]", ""},
        {"list[]", ""},
        {"list]", ""},
        {"da.none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document.get_text(c.path), c.text);
    }
}

TEST(JsonRead, ResolvePathRewritesTheCallersPath)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"code":1,"n":null,"da":{"code":7}})"));
    struct Case {
        const char* path;
        const char* full;
        bool exists;
    };
    // The caller's string is rewritten even when the result is false. With da read as the root,
    // da.code finds the value 1 and stays as it is. Read that way da.none finds nothing, so it
    // becomes member none of member da, da.da.none, which is missing too. An index is attached
    // without a dot.
    const Case cases[] = {
        {"code", "da.code", true},  {"da.code", "da.code", true},
        {"", "da", true},           {"da", "da", true},
        {"[0]", "da[0]", false},    {"n", "da.n", false},  // null: not a node with a value
        {"none", "da.none", false}, {"da.none", "da.da.none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        EXPECT_EQ(document.resolve_path(path), c.exists);
        EXPECT_EQ(path, c.full);
        EXPECT_EQ(document.exists(c.path), c.exists);
    }

    // "da.x" read from the top level names nothing, so it means member x of member da.
    JsonDocument nested;
    ASSERT_TRUE(nested.parse(R"({"da":{"code":7}})"));
    EXPECT_EQ(nested.get_text("da.code"), "7");
}

TEST(JsonRead, IndexPathsOnAnArrayRoot)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse("[5,[6,7]]"));
    EXPECT_EQ(document.get_text("[0]"), "5");
    EXPECT_EQ(document.get_text("da[1][1]"), "7");
    EXPECT_EQ(document.get_text(""), "5,6,7");
    std::string path = "[1]";
    EXPECT_TRUE(document.resolve_path(path));
    EXPECT_EQ(path, "da[1]");
}

TEST(JsonRead, WriterEscapesExactlyTheListedCharacters)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"t":"\u2028\u00ad\u00e9\t"})"));
    EXPECT_EQ(document.to_text(), "{\"t\":\"\\u2028\\u00adé\\t\"}");

    ASSERT_TRUE(document.parse(R"(["\"\\\/\b\f\n\r\t\u0000\u001f\u007f\u0080\u009f中 ~"])"));
    EXPECT_EQ(document.to_text(), "[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\\u007f\\u0080\\u009f中 ~\"]");
}

TEST(JsonRead, WriterEscapeListBoundaries)
{
    // Each range of the list, with its neighbours outside it (checked on the UTF-8 writer
    // itself, since most of these characters have no GBK form).
    struct Case {
        char32_t code_point;
        bool escaped;
    };
    const Case cases[] = {
        {0x1F, true},
        {0x20, false},
        {0x7E, false},
        {0x7F, true},
        {0x9F, true},
        {0xA0, false},
        {0xAC, false},
        {0xAD, true},
        {0xAE, false},
        {0x5FF, false},
        {0x600, true},
        {0x604, true},
        {0x605, false},
        {0x70E, false},
        {0x70F, true},
        {0x710, false},
        {0x17B3, false},
        {0x17B4, true},
        {0x17B5, true},
        {0x17B6, false},
        {0x200B, false},
        {0x200C, true},
        {0x200F, true},
        {0x2010, false},
        {0x2027, false},
        {0x2028, true},
        {0x202F, true},
        {0x2030, false},
        {0x205F, false},
        {0x2060, true},
        {0x206F, true},
        {0x2070, false},
        {0x2400, false},
        {0xFEFE, false},
        {0xFEFF, true},
        {0xFF00, false},
        {0xFFEF, false},
        {0xFFF0, true},
        {0xFFFD, true},
        {0xFFFF, true},
        {0x10000, false},
        {0x1F600, false},
        // A kept lone surrogate has no UTF-8 form: it is written as its escape.
        {0xD7FF, false},
        {0xD800, true},
        {0xDBFF, true},
        {0xDC00, true},
        {0xDFFF, true},
        {0xE000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code_point));
        std::string text;
        append_utf8(c.code_point, text);
        std::string json;
        detail::JsonTree tree;
        detail::write_json(tree.make_text(text), json);
        // The longest result is for 0x1F600: five digits, two quotes, backslash, u and the ending
        // zero make 10 bytes. That string is not compared, as the rows marked as escaped go no
        // higher than 0xFFFF.
        char escape[16];
        std::snprintf(escape, sizeof escape, "\"\\u%04x\"", static_cast<unsigned>(c.code_point));
        EXPECT_EQ(json, c.escaped ? std::string(escape) : "\"" + text + "\"");
    }
}

TEST(JsonRead, GbkCharactersWhoseSecondByteIsABackslash)
{
    // 誠 is D5 5C in GBK: its second byte must not start an escape.
    JsonDocument document;
    // In the name, the byte 5C stands right before the closing quote: a reader going byte by byte
    // would take the pair as an escaped quote and run past the end of the name. The real escapes
    // in the value must still work.
    ASSERT_TRUE(document.parse("{\"誠\":\"誠\\n\\u8aa0誠\",\"k\":\"乗\"}"));
    EXPECT_EQ(document.get_text("誠"), "誠\n誠誠");
    EXPECT_EQ(document.get_text("k"), "乗");
    EXPECT_EQ(document.to_text(), "{\"誠\":\"誠\\n誠誠\",\"k\":\"乗\"}");
    std::vector<std::string> names;
    ASSERT_EQ(document.member_names(names), 2);
    EXPECT_EQ(names[0], "誠");
}

TEST(JsonRead, MemberOrderAndRepeatedNames)
{
    JsonDocument document;
    // A repeated name keeps its first place and takes the last value, so b stays in front with 5.
    // Names made of digits are not sorted: 10 stays before 2.
    ASSERT_TRUE(document.parse(R"({"b":1,"10":2,"a":3,"2":4,"b":5})"));
    EXPECT_EQ(document.to_text(), R"({"b":5,"10":2,"a":3,"2":4})");

    // Past a few members the names are looked up through an index; the rule stays.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"m3\":\"last\",\"m0\":{}}";
    ASSERT_TRUE(document.parse(text));
    std::vector<std::string> names;
    ASSERT_EQ(document.member_names(names), 40);
    EXPECT_EQ(names[0], "m0");
    EXPECT_EQ(names[39], "m39");
    EXPECT_EQ(document.get_text("m3"), "last");
    EXPECT_EQ(document.get_text("m0"), "[object Object]");
    EXPECT_EQ(document.get_text("m39"), "39");
}

TEST(JsonRead, CopySharesTheValueUntilTheNextParse)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(R"({"a":1})"));
    JsonDocument twin = document.copy();
    // An equal engine means that both documents hold the same value, so an edit made through one
    // is seen through the other.
    EXPECT_EQ(twin.engine(), document.engine());
    ASSERT_TRUE(twin.set_text("b", "x"));
    EXPECT_EQ(document.to_text(), R"({"a":1,"b":"x"})");

    ASSERT_TRUE(document.parse(R"({"c":3})"));  // a fresh value for this document only
    EXPECT_EQ(twin.to_text(), R"({"a":1,"b":"x"})");
    EXPECT_NE(twin.engine(), document.engine());
}

TEST(JsonRead, MovedFromDocumentReadsEmpty)
{
    JsonDocument document;
    JsonDocument taker = std::move(document);
    EXPECT_EQ(taker.to_text(), "{}");
    // A moved-from document holds no value at all, unlike a fresh one, which holds an empty
    // object. So it prints nothing, and set_text has nothing to write into and fails.
    EXPECT_EQ(document.to_text(), "");  // NOLINT(bugprone-use-after-move): on purpose
    EXPECT_FALSE(document.set_text("a", "b"));
    EXPECT_TRUE(document.parse("[1]"));  // parse makes a fresh value
    EXPECT_EQ(document.to_text(), "[1]");
}

TEST(JsonRead, ErrorRecord)
{
    JsonDocument document;
    JsonError error;
    error.number = 99;
    error.text = "stale";

    EXPECT_FALSE(document.parse("{\"a\":1,\n \"b\":}", false, &error, true));
    EXPECT_NE(error.number, 0);
    EXPECT_EQ(error.source, "JSON");
    EXPECT_FALSE(error.description.empty());
    EXPECT_EQ(error.help_file, "");
    EXPECT_EQ(error.help_context, 0);
    // Only the line with the error is kept, with its leading space, and columns count from 1: the
    // closing brace is the sixth byte of the second line.
    EXPECT_EQ(error.text, " \"b\":}");
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.column, 6);

    // Columns count the bytes of the GBK line.
    EXPECT_FALSE(document.parse("{\"名字\":x}", false, &error, true));
    EXPECT_EQ(error.text, "{\"名字\":x}");
    EXPECT_EQ(error.line, 1);
    // The brace and the quote take columns 1 and 2, the two characters 3 to 6, the closing quote 7
    // and the colon 8, so x is at 9.
    EXPECT_EQ(error.column, 9);

    // A failure inside a text's content is reported in that content.
    EXPECT_FALSE(document.parse("\"[1,]\"", false, &error, true));
    EXPECT_EQ(error.text, "[1,]");
    // The outer quote is not counted: the closing bracket is byte 4 of [1,] but byte 5 of the
    // whole input.
    EXPECT_EQ(error.column, 4);

    // No error: every field zero or empty.
    EXPECT_TRUE(document.parse("[1]", false, &error, true));
    EXPECT_EQ(error.number, 0);
    EXPECT_EQ(error.description, "");
    EXPECT_EQ(error.text, "");
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.column, 0);

    // Without want_error the record is not touched.
    error.number = 42;
    EXPECT_FALSE(document.parse("[", false, &error, false));
    EXPECT_EQ(error.number, 42);
    // An empty text is an error only when read directly.
    EXPECT_FALSE(document.parse("", false, &error, true));
    // This call also clears the 42 from before. It returns false with number 0, so a false result
    // alone does not mean that an error was recorded.
    EXPECT_EQ(error.number, 0);
    EXPECT_FALSE(document.parse("", true, &error, true));
    EXPECT_NE(error.number, 0);
}

}  // namespace
