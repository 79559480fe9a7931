// Changing and listing documents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/json/json_document.h"

namespace {

JsonDocument parsed(const char* text)
{
    JsonDocument document;
    EXPECT_TRUE(document.parse(text)) << text;
    return document;
}

TEST(JsonEdit, FreshDocument)
{
    JsonDocument document;
    EXPECT_EQ(document.count(""), 0);
    EXPECT_FALSE(document.exists("x"));
    EXPECT_EQ(document.type_of(""), 4);
}

TEST(JsonEdit, BackslashPlaceholderRoundTrip)
{
    JsonDocument document;
    ASSERT_TRUE(document.set_text("p", "C:\\dir\\u0041"));
    EXPECT_EQ(document.get_text("p"), "C:\\dir\\u0041");
    // The backslash stands unescaped in the JSON text, so the caller's \u sequence passes through.
    EXPECT_EQ(document.to_text(), "{\"p\":\"C:\\dir\\u0041\"}");
    EXPECT_EQ(document.get_json("p"), "\"C:\\dir\\u0041\"");
    std::vector<std::string> values;
    ASSERT_EQ(document.node_values(values), 1);
    EXPECT_EQ(values[0].find('\\'), std::string::npos);  // listing keeps the placeholder

    // Elements read back with backslashes too, and get_object reads the JSON text it
    // builds, where the caller's \u0031 has become an escape: the text 1, then the number 1.
    ASSERT_TRUE(document.set_json("list", "[0]"));
    ASSERT_TRUE(document.set_text("list[0]", "\\u0031"));
    EXPECT_EQ(document.get_item_text(0, "list"), "\\u0031");
    EXPECT_EQ(document.get_item_text(0, "list", true), "\"\\u0031\"");
    EXPECT_EQ(document.get_item_object(0, "list").to_text(), "1");
    EXPECT_EQ(document.get_object("list[0]").to_text(), "1");

    // Quotes, apostrophes and line ends are stored unchanged.
    ASSERT_TRUE(document.set_text("q", "'a\"\r\n"));
    EXPECT_EQ(document.get_text("q"), "'a\"\r\n");
    EXPECT_EQ(document.get_json("q"), "\"'a\\\"\\r\\n\"");
}

TEST(JsonEdit, WritesCreateOnlyTheLastMember)
{
    JsonDocument document = parsed(R"({"o":{},"s":"text","n":null})");
    EXPECT_FALSE(document.set_text("a.b", "v"));
    EXPECT_FALSE(document.set_text("s.b", "v"));
    EXPECT_FALSE(document.set_text("n.b", "v"));
    EXPECT_FALSE(document.set_number("a..b", 1));
    EXPECT_FALSE(document.set_text("da.x", "v"));  // names member x of a member da that is missing
    EXPECT_EQ(document.to_text(), R"({"o":{},"s":"text","n":null})");

    EXPECT_TRUE(document.set_text("o.b", "v"));
    // "da.o.c" names nothing from the top level while c is missing: it means da.da.o.c.
    EXPECT_FALSE(document.set_text("da.o.c", "w"));
    EXPECT_TRUE(document.set_text("da.o.b", "w"));
    EXPECT_EQ(document.to_text(), R"({"o":{"b":"w"},"s":"text","n":null})");
}

TEST(JsonEdit, SetJsonAndSetNumber)
{
    JsonDocument document = parsed(R"({"a":1,"b":"x"})");
    EXPECT_TRUE(document.set_json("a", R"({"k":[true]})"));
    EXPECT_TRUE(document.set_json("b", R"("[1,2]")"));  // read as parse reads: the content counts
    EXPECT_FALSE(document.set_json("c", "{oops"));
    EXPECT_EQ(document.to_text(), R"({"a":{"k":[true]},"b":[1,2]})");

    EXPECT_TRUE(document.set_number("n", 0.1 + 0.2));
    EXPECT_EQ(document.get_text("n"), "0.30000000000000004");
    EXPECT_DOUBLE_EQ(document.get_number("n"), 0.1 + 0.2);
    EXPECT_EQ(document.get_number("b"), 0);
    EXPECT_EQ(document.get_number("none"), 0);
    EXPECT_EQ(document.get_number("none.x"), 0);

    EXPECT_TRUE(document.set_number("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(document.set_number("inf", -std::numeric_limits<double>::infinity()));
    EXPECT_EQ(document.get_text("nan"), "NaN");
    EXPECT_EQ(document.get_text("inf"), "-Infinity");
    EXPECT_EQ(document.get_json("nan"), "null");

    // A value, like every text, ends at its first zero byte.
    EXPECT_TRUE(document.set_json("z", std::string("[1]\0junk", 8)));
    EXPECT_EQ(document.get_json("z"), "[1]");
    EXPECT_TRUE(document.add_item(std::string("2\0,", 3), "z", true));
    EXPECT_EQ(document.get_json("z"), "[1,2]");

    EXPECT_TRUE(document.set_json("", "[7]"));
    EXPECT_EQ(document.to_text(), "[7]");
    EXPECT_TRUE(document.clear());
    EXPECT_EQ(document.to_text(), "{}");
}

TEST(JsonEdit, SetTextAsJsonMergesIntoObjects)
{
    JsonDocument document = parsed(R"({"a":{"x":1,"l":[1],"o":{"p":1}},"t":"s","n":5,"b":false,"z":null})");
    EXPECT_TRUE(document.set_text(
        "", R"({"a":{"y":2,"l":[2,3],"o":{"q":2}},"t":"u","n":6,"b":true,"z":[0],"new":{"k":1}})", true));
    EXPECT_EQ(document.to_text(),
              R"({"a":{"x":1,"l":[1,2,3],"o":{"p":1,"q":2},"y":2},"t":"u","n":6,"b":true,"z":[0],"new":{"k":1}})");

    // Members of different kinds: the source's member replaces the target's.
    EXPECT_TRUE(document.set_text("a", R"({"l":{"k":1},"o":"flat"})", true));
    EXPECT_EQ(document.get_json("a"), R"({"x":1,"l":{"k":1},"o":"flat","y":2})");

    // An array source merges its elements by index name.
    EXPECT_TRUE(document.set_text("new", "[7,8]", true));
    EXPECT_EQ(document.get_json("new"), R"({"k":1,"0":7,"1":8})");

    // Empty merges nothing; an invalid source changes nothing.
    const std::string before = document.to_text();
    EXPECT_TRUE(document.set_text("a", "", true));
    EXPECT_FALSE(document.set_text("a", "{x", true));
    EXPECT_EQ(document.to_text(), before);
}

TEST(JsonEdit, SetTextAsJsonReplacesOtherNodes)
{
    JsonDocument document = parsed(R"({"t":"s","n":1})");
    EXPECT_TRUE(document.set_text("t", "[1,2]", true));
    EXPECT_TRUE(document.set_text("m", "\"{\\\"k\\\":1}\"", true));  // read twice like parse
    EXPECT_EQ(document.to_text(), R"({"t":[1,2],"n":1,"m":{"k":1}})");

    // An empty value leaves the member without a value: not written, still listed.
    EXPECT_TRUE(document.set_text("n", "", true));
    EXPECT_EQ(document.to_text(), R"({"t":[1,2],"m":{"k":1}})");
    EXPECT_EQ(document.type_of("n"), 0);
    EXPECT_EQ(document.get_json("n"), "");
    std::vector<std::string> names;
    EXPECT_EQ(document.member_names(names), 3);
}

TEST(JsonEdit, AddItem)
{
    JsonDocument document;
    EXPECT_TRUE(document.add_item("1", "list", true));
    EXPECT_TRUE(document.add_item("0", "list", true, true));
    EXPECT_TRUE(document.add_item("{\"k\":null}", "list", true));
    EXPECT_EQ(document.get_json("list"), R"([0,1,{"k":null}])");
    EXPECT_EQ(document.count("list"), 3);

    // A node that is not an array becomes one first.
    EXPECT_TRUE(document.set_text("s", "x"));
    EXPECT_TRUE(document.add_item("y", "s"));
    EXPECT_EQ(document.get_json("s"), R"(["y"])");

    // A failed item changes nothing, not even the node's kind.
    EXPECT_TRUE(document.set_text("keep", "x"));
    EXPECT_FALSE(document.add_item("{", "keep", true));
    EXPECT_FALSE(document.add_item("", "keep", true));
    EXPECT_FALSE(document.add_item("it's", "keep"));
    EXPECT_EQ(document.get_text("keep"), "x");
    EXPECT_FALSE(document.add_item("x", "none.list"));
}

TEST(JsonEdit, PlainItemsReadAsQuotedStringBodies)
{
    struct Case {
        const char* value;
        bool ok;
        const char* json;
    };
    const Case cases[] = {
        {"plain", true, "\"plain\""},
        {"tab\\there", true, "\"tab\\there\""},
        {"it\\'s \\\"q\\\"", true, "\"it's \\\"q\\\"\""},
        {"\\x41\\u4e2d\\101\\q\\/", true, "\"A中Aq/\""},
        {"back\\\\slash", true, "\"back\\\\slash\""},
        {"\\0", true, "\"\\u0000\""},
        {"\\v\\b\\f", true, "\"\\u000b\\b\\f\""},
        {"con\\\ntinued", true, "\"continued\""},
        {"he said \"hi\"", true, "\"he said \\\"hi\\\"\""},
        {"it's", false, ""},
        {"line\nbreak", false, ""},
        {"cr\rhere", false, ""},
        {"ends\\", false, ""},
        {"\\x4", false, ""},
        {"\\u12", false, ""},
        {"\\ud800", true, "\"\\ud800\""},  // half a surrogate pair is kept as one unit
        {"\\udc00x", true, "\"\\udc00x\""},
        {"\\ud83d\\ude00", true, "\"??\""},  // the halves form one character, which GBK lacks
        {"中文", true, "\"中文\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        JsonDocument document;
        EXPECT_EQ(document.add_item(c.value, "list"), c.ok);
        EXPECT_EQ(document.get_item_text(0, "list", true), c.json);
    }
}

TEST(JsonEdit, SetItemGetItemAndHoles)
{
    JsonDocument document = parsed(R"({"list":[1,null],"obj":{}})");
    EXPECT_TRUE(document.set_item(4, "list", "x"));
    EXPECT_EQ(document.get_json("list"), R"([1,null,null,null,"x"])");
    EXPECT_EQ(document.count("list"), 5);
    EXPECT_EQ(document.get_text("list"), "1,,,,x");

    // A hole has no value; a null element is null.
    EXPECT_EQ(document.get_item_object(2, "list").to_text(), "");
    EXPECT_EQ(document.get_item_object(1, "list").to_text(), "null");
    EXPECT_EQ(document.get_item_text(2, "list", true), "");
    EXPECT_EQ(document.get_item_text(1, "list", true), "null");
    EXPECT_EQ(document.type_of("list[2]"), 0);
    EXPECT_EQ(document.get_item_text(4, "list"), "x");
    EXPECT_EQ(document.get_item_text(0, "list"), "1");
    EXPECT_EQ(document.get_item_text(9, "list"), "");
    EXPECT_EQ(document.get_item_text(-1, "list"), "");
    EXPECT_EQ(document.get_item_object(4, "list").to_text(), "null");  // "x" read as JSON

    EXPECT_TRUE(document.set_item(3, "obj", "[1]", true));
    EXPECT_EQ(document.get_json("obj"), R"({"3":[1]})");
    EXPECT_EQ(document.get_item_text(3, "obj", true), "[1]");
    EXPECT_EQ(document.get_item_object(3, "obj").to_text(), "[1]");

    EXPECT_FALSE(document.set_item(0, "none", "x"));
    EXPECT_FALSE(document.set_item(-1, "list", "x"));
    EXPECT_FALSE(document.set_item(0, "list", "bad'", false));
    // A write far past the end is refused rather than allocating every place.
    EXPECT_FALSE(document.set_item(2000000000, "list", "x"));
    EXPECT_FALSE(document.set_text("list[3000000000]", "x"));
    EXPECT_EQ(document.count("list"), 5);
    EXPECT_TRUE(document.set_text("list[6]", "y"));
    EXPECT_EQ(document.count("list"), 7);
}

TEST(JsonEdit, RemoveAndRemoveItem)
{
    JsonDocument document = parsed(R"({"list":[1,2,3],"obj":{"a":1,"b":2},"3":"x"})");
    EXPECT_TRUE(document.remove_item(1, "list"));
    EXPECT_EQ(document.get_json("list"), "[1,3]");
    EXPECT_FALSE(document.remove_item(2, "list"));
    EXPECT_FALSE(document.remove_item(-1, "list"));
    EXPECT_FALSE(document.remove_item(0, "obj"));

    EXPECT_TRUE(document.remove("list[0]"));  // leaves an empty place
    EXPECT_EQ(document.get_json("list"), "[null,3]");
    EXPECT_EQ(document.count("list"), 2);
    EXPECT_TRUE(document.remove("obj.a"));
    EXPECT_TRUE(document.remove("[3]"));
    EXPECT_FALSE(document.remove("obj.none"));
    EXPECT_FALSE(document.remove(""));
    EXPECT_FALSE(document.remove("da"));
    EXPECT_EQ(document.to_text(), R"({"list":[null,3],"obj":{"b":2}})");

    std::vector<std::string> names;
    EXPECT_EQ(document.member_names(names, "obj"), 1);
    EXPECT_TRUE(document.set_text("obj.a", "back"));
    EXPECT_EQ(document.get_json("obj"), R"({"b":2,"a":"back"})");
}

TEST(JsonEdit, MemberNames)
{
    JsonDocument document = parsed(R"({"b":1,"a":{"中":1,"y":2},"l":[1,2]})");
    std::vector<std::string> names = {"stale"};
    ASSERT_EQ(document.member_names(names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "l"}));
    ASSERT_EQ(document.member_names(names, "a"), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"中", "y"}));
    EXPECT_EQ(document.member_names(names, "l"), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(document.member_names(names, "none.x"), 0);
}

TEST(JsonEdit, NodeValues)
{
    JsonDocument document = parsed(R"({"a":"x","b":{"n":2,"deep":[true,null]},"c":null})");
    std::vector<std::string> values = {"stale"};
    EXPECT_EQ(document.node_values(values, "", true), 3);
    EXPECT_EQ(values, (std::vector<std::string>{"x", "2", "true"}));
    EXPECT_EQ(document.node_values(values, "", false), 1);
    EXPECT_EQ(values, (std::vector<std::string>{"x"}));
    EXPECT_EQ(document.node_values(values, "a"), 0);

    struct Case {
        const char* json;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {R"(["x","","y"])", {"x", "", "y"}},
        {R"(["x",""])", {"x"}},  // a final empty value is lost
        {R"([""])", {}},
        {R"(["", "x"])", {"", "x"}},
        {R"(["p[2020年7月20日20时0分0秒]q"])", {"p", "q"}},  // the separator splits a value
        {R"([1.5,false,-0])", {"1.5", "false", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonDocument list = parsed(c.json);
        EXPECT_EQ(list.node_values(values), static_cast<int>(c.values.size()));
        EXPECT_EQ(values, c.values);
    }
}

TEST(JsonEdit, KindCodes)
{
    JsonDocument document = parsed(R"({"t":"s","n":1,"b":true,"o":{},"a":[],"z":null})");
    struct Case {
        const char* path;
        int kind;
    };
    const Case cases[] = {
        {"t", 6},       {"n", 2},       {"b", 1},     {"o", 4},       {"a", 5},          {"z", 0},
        {"missing", 0}, {"o.none", 0},  {"", 4},      {"none.x", -1}, {"z.x", -1},       {"t.x", -1},
        {"a[0]", 0},    {"a[0].x", -1}, {"a..b", -1}, {"da.t", 6},    {"da.none.x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document.type_of(c.path), c.kind);
    }
}

}  // namespace

// A parsed container's block holds exactly what the text had, and an object of
// more than a few members is searched through an index: edits that grow,
// shrink and reorder them keep every member reachable and in order.
TEST(JsonEdit, ParsedContainersGrowAndShrink)
{
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += (i > 0 ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    text += R"(,"m3":"again"})";  // a repeated name keeps its first place and takes the last value
    JsonDocument document;
    ASSERT_TRUE(document.parse(text));
    EXPECT_EQ(document.get_text("m3"), "again");
    EXPECT_TRUE(document.remove("m0"));
    EXPECT_TRUE(document.remove("m20"));
    EXPECT_TRUE(document.set_number("m40", 40));  // past the parsed block
    EXPECT_TRUE(document.set_text("m41", "a text longer than eight bytes"));
    std::vector<std::string> names;
    ASSERT_EQ(document.member_names(names), 40);
    EXPECT_EQ(names.front(), "m1");
    EXPECT_EQ(names[2], "m3");
    EXPECT_EQ(names.back(), "m41");
    for (int i = 1; i <= 40; ++i) {
        const std::string name = "m" + std::to_string(i);
        if (i == 3) continue;
        EXPECT_EQ(document.exists(name), i != 20) << name;
        if (i != 20) {
            EXPECT_EQ(document.get_number(name), i) << name;
        }
    }
    EXPECT_FALSE(document.exists("m0"));
    EXPECT_EQ(document.get_text("m41"), "a text longer than eight bytes");

    ASSERT_TRUE(document.parse(R"(["","12345678","123456789",[]])"));
    EXPECT_TRUE(document.add_item("4", "", true));
    EXPECT_TRUE(document.add_item("0", "", true, true));
    EXPECT_TRUE(document.add_item("x", "[4]"));  // into the empty array read from the text
    EXPECT_TRUE(document.remove_item(1));
    EXPECT_TRUE(document.set_item(7, "", "7", true));
    EXPECT_EQ(document.to_text(), R"([0,"12345678","123456789",["x"],4,null,null,7])");
}
