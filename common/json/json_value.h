#pragma once
// The tree behind a JsonDocument: one JavaScript-style value. Texts are UTF-8;
// object members keep the order of their first insertion.
//
// The tree is compact, so that an answer's tree stays within a small multiple of
// the answer's size whatever its shape: a value takes 16 bytes; a text of up to
// 8 bytes stands inside its value; longer texts and the blocks of containers
// (the items side by side; for an object its name and value pairs) come from the
// tree's arena (json_arena.h) and go back all at once with the tree. What an
// edit replaces stays in the arena until the tree goes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/json/json_arena.h"

namespace detail {

// `absent` is "no value": an empty parse result, an array hole, or a member
// stored without a value. It reads like a missing node and is never written out.
enum class JsonKind : std::uint8_t { absent, null, boolean, number, text, array, object };

// Deepest container nesting a tree may reach. The parser refuses deeper input and
// every write that would go deeper fails, so the recursive walks (writer, merge)
// stay far from the stack's limits.
inline constexpr int json_max_depth = 512;

struct JsonMember;
struct JsonObjectHead;

// A value and what it refers to in its tree. Copying one copies the reference:
// both copies name the same blocks, which belong to the tree's arena.
struct JsonValue {
    static constexpr std::uint32_t inline_text_limit = 8;

    JsonKind kind = JsonKind::absent;
    // Containers: 0 when the block holds `size` items exactly (as read), else
    // the block holds 1 << capacity_shift items.
    std::uint8_t capacity_shift = 0;
    std::uint16_t unused = 0;
    std::uint32_t size = 0;  // text: bytes; array: items; object: members
    union Payload {
        double number;
        bool boolean;
        char inline_text[inline_text_limit];
        const char* text_bytes;
        JsonValue* items;
        JsonObjectHead* object;
    } payload{};

    static JsonValue make_null();
    static JsonValue make_boolean(bool value);
    static JsonValue make_number(double value);

    bool is_container() const { return kind == JsonKind::array || kind == JsonKind::object; }
    // "Exists and is not null" in the script sense.
    bool has_value() const { return kind != JsonKind::absent && kind != JsonKind::null; }
    // Container nesting below and including this value (0 for a scalar).
    int depth() const;

    double number() const { return payload.number; }
    bool boolean() const { return payload.boolean; }
    // Kind text: the UTF-8 bytes.
    std::string_view text() const
    {
        return size <= inline_text_limit ? std::string_view(payload.inline_text, size)
                                         : std::string_view(payload.text_bytes, size);
    }
    // Kind array: the items.
    std::span<JsonValue> items() const { return {size == 0 ? nullptr : payload.items, size}; }
    // Kind object: the members in order.
    std::span<JsonMember> members() const;
    // Containers: how many items the block holds.
    std::uint32_t capacity() const { return capacity_shift == 0 ? size : std::uint32_t{1} << capacity_shift; }
};

static_assert(sizeof(JsonValue) == 16, "a value is meant to take 16 bytes");

struct JsonMember {
    JsonValue name;  // kind text
    JsonValue value;
};

struct JsonNameIndex;

// The start of an object's block; the members follow it.
struct JsonObjectHead {
    JsonNameIndex* index;  // built once an object grows past a few members, else nullptr
};

inline std::span<JsonMember> JsonValue::members() const
{
    if (size == 0) return {};
    return {reinterpret_cast<JsonMember*>(payload.object + 1), size};
}

// The value of a document and its copies, with the memory of its blocks.
class JsonTree {
public:
    JsonTree() = default;
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    JsonValue root;

    // Drops every value: the root becomes absent and the memory is released.
    void reset();
    std::size_t reserved_bytes() const { return arena_.reserved(); }

    // New values whose blocks come from this tree. Every function below throws
    // std::bad_alloc when memory runs out, and std::length_error for a text or
    // container past 2^32 - 1 bytes or items.
    JsonValue make_text(std::string_view utf8);
    JsonValue make_array(std::uint32_t capacity = 0);
    JsonValue make_object(std::uint32_t capacity = 0);

    // Arrays. A new item has no value. `room` is how many items the block is
    // known to hold when the caller knows better than the value (while reading).
    JsonValue& append(JsonValue& array, std::uint32_t room = 0);
    void insert_front(JsonValue& array, const JsonValue& item);
    void resize(JsonValue& array, std::uint32_t size);  // new places have no value
    void erase_item(JsonValue& array, std::uint32_t index);

    // Objects. `member` gives the slot of `name`: an existing member keeps its
    // place (its value is the caller's to replace), a new one is added last with
    // no value.
    JsonValue* find(const JsonValue& object, std::string_view name);
    JsonValue& member(JsonValue& object, std::string_view name, std::uint32_t room = 0);
    bool erase_member(JsonValue& object, std::string_view name);

private:
    JsonArena arena_;

    void grow(JsonValue& container, std::uint32_t needed);
    JsonNameIndex* build_index(const JsonValue& object, std::uint32_t room);
};

}  // namespace detail
