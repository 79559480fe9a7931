// The operations that change a document.
#include <new>

#include "common/json/document_internals.h"
#include "common/json/json_document.h"
#include "common/json/json_path.h"
#include "common/json/json_reading.h"
#include "common/json/quoted_body.h"
#include "common/json/text_bridge.h"

using detail::JsonKind;
using detail::JsonNodeRef;
using detail::JsonNodeState;
using detail::JsonTextEncoding;
using detail::JsonTree;
using detail::JsonValue;

namespace {

// How far one write by index may grow an array beyond its length. A script
// array is sparse and grows for free; ours holds every place, so an index such
// as 4000000000 must not allocate gigabytes.
constexpr std::size_t max_array_growth = 65536;

bool writable(const JsonNodeRef& ref)
{
    return ref.state == JsonNodeState::found || ref.state == JsonNodeState::missing;
}

bool fits(int level, const JsonValue& value) { return level + value.depth() <= detail::json_max_depth; }

JsonValue* store_in_array(JsonTree& tree, JsonValue& array, std::size_t index, const JsonValue& value)
{
    if (index >= array.size) {
        if (index - array.size >= max_array_growth) return nullptr;
        tree.resize(array, static_cast<std::uint32_t>(index + 1));  // the places between stay without a value
    }
    JsonValue& slot = array.items()[index];
    slot = value;
    return &slot;
}

// Stores `value` at the node `ref` names, creating it in its parent when it is
// missing; the stored node, or nullptr when nothing was changed.
JsonValue* store(JsonTree& tree, const JsonNodeRef& ref, const JsonValue& value)
{
    if (!writable(ref) || !fits(ref.level, value)) return nullptr;
    if (ref.state == JsonNodeState::found) {
        *ref.node = value;
        return ref.node;
    }
    if (ref.parent->kind == JsonKind::array) {
        if (!ref.last.is_index) return nullptr;  // a named member of an array is not kept
        return store_in_array(tree, *ref.parent, ref.last.index, value);
    }
    char buffer[12];
    JsonValue& slot =
        tree.member(*ref.parent, ref.last.is_index ? detail::index_name(ref.last.index, buffer) : ref.last.name);
    slot = value;
    return &slot;
}

// An item for add_item and set_item: a JSON value, or a text given as the inside
// of a quoted script string.
bool read_item(JsonTree& tree, std::string_view value, bool as_json, JsonValue& item)
{
    if (as_json) return detail::read_json_value(value, JsonTextEncoding::gbk, true, tree, item).valid;
    std::string utf8 = detail::text_to_unicode(value);
    std::string decoded;
    if (!detail::decode_quoted_body(utf8, decoded)) return false;
    item = tree.make_text(decoded);
    return true;
}

// Merges `source` into `target`: an array target gets the elements of an array
// source appended; an object target takes each member of the source (an array
// source's elements by their index names) in order: members that are objects
// on both sides, or arrays on both sides, are merged the same way; every other
// member of the source replaces or adds the target's member.
void merge(JsonTree& tree, JsonValue& target, const JsonValue& source)
{
    if (!source.is_container()) return;
    if (target.kind == JsonKind::array) {
        if (source.kind != JsonKind::array) return;
        for (const JsonValue& item : source.items()) tree.append(target) = item;
        return;
    }
    if (target.kind != JsonKind::object) return;
    auto take = [&](std::string_view name, const JsonValue& item) {
        JsonValue* existing = tree.find(target, name);
        if (existing && item.is_container() && existing->kind == item.kind) {
            merge(tree, *existing, item);
        } else if (existing) {
            *existing = item;
        } else {
            tree.member(target, name) = item;
        }
    };
    if (source.kind == JsonKind::array) {
        const std::span<JsonValue> items = source.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind == JsonKind::absent) continue;  // holes are not members
            char buffer[12];
            take(detail::index_name(static_cast<std::uint32_t>(i), buffer), items[i]);
        }
        return;
    }
    for (const detail::JsonMember& member : source.members()) take(member.name.text(), member.value);
}

}  // namespace

bool JsonDocument::clear()
{
    if (!engine_) return false;
    return detail::guarded(false, [&] {
        engine_->reset();
        engine_->root = engine_->make_object();
        return true;
    });
}

bool JsonDocument::set_text(std::string_view path, std::string_view value, bool as_json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        if (!writable(ref)) return false;
        JsonTree& tree = *engine_;
        if (!as_json) {
            std::string utf8 = detail::text_to_unicode(value);
            detail::hide_backslashes(utf8);
            return store(tree, ref, tree.make_text(utf8)) != nullptr;
        }
        if (ref.has_value() && ref.node->kind == JsonKind::object) {
            if (value.empty()) return true;  // counts as {}: nothing to merge
            JsonValue source;
            if (!detail::read_json_value(value, JsonTextEncoding::gbk, true, tree, source).valid ||
                !fits(ref.level, source)) {
                return false;
            }
            merge(tree, *ref.node, source);
            return true;
        }
        JsonValue replacement;
        if (!detail::read_json_value(value, JsonTextEncoding::gbk, false, tree, replacement).valid) return false;
        return store(tree, ref, replacement) != nullptr;
    });
}

bool JsonDocument::set_json(std::string_view path, std::string_view json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonValue replacement;
        if (!writable(ref) || !detail::read_json_value(json, JsonTextEncoding::gbk, false, *engine_, replacement).valid)
            return false;
        return store(*engine_, ref, replacement) != nullptr;
    });
}

bool JsonDocument::set_number(std::string_view path, double number)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        return store(*engine_, ref, JsonValue::make_number(number)) != nullptr;
    });
}

bool JsonDocument::add_item(std::string_view value, std::string_view path, bool as_json, bool at_front)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonTree& tree = *engine_;
        JsonValue item;
        if (!writable(ref) || !read_item(tree, value, as_json, item) || !fits(ref.level + 1, item)) return false;
        JsonValue* array = ref.state == JsonNodeState::found && ref.node->kind == JsonKind::array
                               ? ref.node
                               : store(tree, ref, tree.make_array());
        if (array == nullptr) return false;
        if (at_front) {
            tree.insert_front(*array, item);
        } else {
            tree.append(*array) = item;
        }
        return true;
    });
}

bool JsonDocument::set_item(int index, std::string_view path, std::string_view value, bool as_json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonTree& tree = *engine_;
        JsonValue item;
        if (index < 0 || !ref.has_value() || !ref.node->is_container()) return false;
        if (!read_item(tree, value, as_json, item) || !fits(ref.level + 1, item)) return false;
        if (ref.node->kind == JsonKind::array) {
            return store_in_array(tree, *ref.node, static_cast<std::size_t>(index), item) != nullptr;
        }
        char buffer[12];
        tree.member(*ref.node, detail::index_name(static_cast<std::uint32_t>(index), buffer)) = item;
        return true;
    });
}

bool JsonDocument::remove_item(int index, std::string_view path)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        if (!ref.has_value() || ref.node->kind != JsonKind::array) return false;
        if (index < 0 || static_cast<std::size_t>(index) >= ref.node->size) return false;
        engine_->erase_item(*ref.node, static_cast<std::uint32_t>(index));
        return true;
    });
}

bool JsonDocument::remove(std::string_view path)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        if (ref.state != JsonNodeState::found || ref.parent == nullptr) return false;  // never the root
        if (ref.parent->kind == JsonKind::array) {
            *ref.node = JsonValue();  // an empty place; the length stays
            return true;
        }
        char buffer[12];
        return engine_->erase_member(*ref.parent,
                                     ref.last.is_index ? detail::index_name(ref.last.index, buffer) : ref.last.name);
    });
}
