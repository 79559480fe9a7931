#pragma once
// The tree behind a JsonDocument: one JavaScript-style value. Texts are UTF-8;
// object members keep the order of their first insertion.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace detail {

// `absent` is "no value": an empty parse result, an array hole, or a member
// stored without a value. It reads like a missing node and is never written out.
enum class JsonKind : std::uint8_t { absent, null, boolean, number, text, array, object };

// Deepest container nesting a tree may reach. The parser refuses deeper input and
// every write that would go deeper fails, so the recursive walks (writer,
// destruction, merge) stay far from the stack's limits.
inline constexpr int json_max_depth = 512;

struct JsonContainer;

struct JsonValue {
    JsonKind kind = JsonKind::absent;
    bool boolean = false;
    double number = 0;
    std::string text;                          // UTF-8, for kind text
    std::unique_ptr<JsonContainer> container;  // for kind array or object

    static JsonValue make_null();
    static JsonValue make_boolean(bool value);
    static JsonValue make_number(double value);
    static JsonValue make_text(std::string value);
    static JsonValue make_array();
    static JsonValue make_object();

    bool is_container() const { return kind == JsonKind::array || kind == JsonKind::object; }
    // "Exists and is not null" in the script sense.
    bool has_value() const { return kind != JsonKind::absent && kind != JsonKind::null; }
    // Container nesting below and including this value (0 for a scalar).
    int depth() const;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Elements of an array, or the members of an object: `names[i]` names `items[i]`.
struct JsonContainer {
    std::vector<JsonValue> items;
    std::vector<std::string> names;

    // Finds a member by name; nullptr when there is none.
    JsonValue* find(std::string_view name);
    // The slot of member `name`: an existing member keeps its place (its value is
    // the caller's to replace), a new one is added last with no value.
    JsonValue& member(std::string_view name);
    bool erase(std::string_view name);

private:
    // Built once an object grows past a few members, so that parsing an object
    // with many members (each checked for a repeated name) stays linear.
    using NameIndex = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;
    std::unique_ptr<NameIndex> index_;
    void build_index();
};

// The value of a document and its copies.
struct JsonTree {
    JsonValue root;
};

}  // namespace detail
