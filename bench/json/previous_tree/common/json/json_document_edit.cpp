// The operations that change a document.
#include <new>

#include "common/json/document_internals.h"
#include "common/json/json_document.h"
#include "common/json/json_path.h"
#include "common/json/json_reading.h"
#include "common/json/quoted_body.h"
#include "common/json/text_bridge.h"

using detail::JsonContainer;
using detail::JsonKind;
using detail::JsonNodeRef;
using detail::JsonNodeState;
using detail::JsonTextEncoding;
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

JsonValue* store_in_array(JsonContainer& array, std::size_t index, JsonValue&& value)
{
    if (index >= array.items.size()) {
        if (index - array.items.size() >= max_array_growth) return nullptr;
        array.items.resize(index + 1);  // the places between stay without a value
    }
    array.items[index] = std::move(value);
    return &array.items[index];
}

// Stores `value` at the node `ref` names, creating it in its parent when it is
// missing; the stored node, or nullptr when nothing was changed.
JsonValue* store(const JsonNodeRef& ref, JsonValue&& value)
{
    if (!writable(ref) || !fits(ref.level, value)) return nullptr;
    if (ref.state == JsonNodeState::found) {
        *ref.node = std::move(value);
        return ref.node;
    }
    JsonContainer& container = *ref.parent->container;
    if (ref.parent->kind == JsonKind::array) {
        if (!ref.last.is_index) return nullptr;  // a named member of an array is not kept
        return store_in_array(container, ref.last.index, std::move(value));
    }
    char buffer[12];
    JsonValue& slot = container.member(ref.last.is_index ? detail::index_name(ref.last.index, buffer) : ref.last.name);
    slot = std::move(value);
    return &slot;
}

// An item for add_item and set_item: a JSON value, or a text given as the inside
// of a quoted script string.
bool read_item(std::string_view value, bool as_json, JsonValue& item)
{
    if (as_json) return detail::read_json_value(value, JsonTextEncoding::gbk, true, item).valid;
    std::string utf8 = detail::text_to_unicode(value);
    std::string decoded;
    if (!detail::decode_quoted_body(utf8, decoded)) return false;
    item = JsonValue::make_text(std::move(decoded));
    return true;
}

// Merges `source` into `target`: an array target gets the elements of an array
// source appended; an object target takes each member of the source (an array
// source's elements by their index names) in order: members that are objects
// on both sides, or arrays on both sides, are merged the same way; every other
// member of the source replaces or adds the target's member.
void merge(JsonValue& target, JsonValue& source)
{
    if (!source.is_container()) return;
    JsonContainer& from = *source.container;
    if (target.kind == JsonKind::array) {
        if (source.kind != JsonKind::array) return;
        for (JsonValue& item : from.items) target.container->items.push_back(std::move(item));
        return;
    }
    if (target.kind != JsonKind::object) return;
    bool from_array = source.kind == JsonKind::array;
    for (std::size_t i = 0; i < from.items.size(); ++i) {
        JsonValue& item = from.items[i];
        if (from_array && item.kind == JsonKind::absent) continue;  // holes are not members
        char buffer[12];
        std::string_view name =
            from_array ? detail::index_name(static_cast<std::uint32_t>(i), buffer) : std::string_view(from.names[i]);
        JsonValue* existing = target.container->find(name);
        if (existing && item.is_container() && existing->kind == item.kind) {
            merge(*existing, item);
        } else if (existing) {
            *existing = std::move(item);
        } else {
            target.container->member(name) = std::move(item);
        }
    }
}

}  // namespace

bool JsonDocument::clear()
{
    if (!engine_) return false;
    return detail::guarded(false, [&] {
        engine_->root = JsonValue::make_object();
        return true;
    });
}

bool JsonDocument::set_text(std::string_view path, std::string_view value, bool as_json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        if (!writable(ref)) return false;
        if (!as_json) {
            std::string utf8 = detail::text_to_unicode(value);
            detail::hide_backslashes(utf8);
            return store(ref, JsonValue::make_text(std::move(utf8))) != nullptr;
        }
        if (ref.has_value() && ref.node->kind == JsonKind::object) {
            if (value.empty()) return true;  // counts as {}: nothing to merge
            JsonValue source;
            if (!detail::read_json_value(value, JsonTextEncoding::gbk, true, source).valid ||
                !fits(ref.level, source)) {
                return false;
            }
            merge(*ref.node, source);
            return true;
        }
        JsonValue replacement;
        if (!detail::read_json_value(value, JsonTextEncoding::gbk, false, replacement).valid) return false;
        return store(ref, std::move(replacement)) != nullptr;
    });
}

bool JsonDocument::set_json(std::string_view path, std::string_view json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonValue replacement;
        if (!writable(ref) || !detail::read_json_value(json, JsonTextEncoding::gbk, false, replacement).valid)
            return false;
        return store(ref, std::move(replacement)) != nullptr;
    });
}

bool JsonDocument::set_number(std::string_view path, double number)
{
    return at_path(path, false,
                   [&](const JsonNodeRef& ref) { return store(ref, JsonValue::make_number(number)) != nullptr; });
}

bool JsonDocument::add_item(std::string_view value, std::string_view path, bool as_json, bool at_front)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonValue item;
        if (!writable(ref) || !read_item(value, as_json, item) || !fits(ref.level + 1, item)) return false;
        JsonValue* array = ref.state == JsonNodeState::found && ref.node->kind == JsonKind::array
                               ? ref.node
                               : store(ref, JsonValue::make_array());
        if (array == nullptr) return false;
        std::vector<JsonValue>& items = array->container->items;
        if (at_front) {
            items.insert(items.begin(), std::move(item));
        } else {
            items.push_back(std::move(item));
        }
        return true;
    });
}

bool JsonDocument::set_item(int index, std::string_view path, std::string_view value, bool as_json)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        JsonValue item;
        if (index < 0 || !ref.has_value() || !ref.node->is_container()) return false;
        if (!read_item(value, as_json, item) || !fits(ref.level + 1, item)) return false;
        JsonContainer& container = *ref.node->container;
        if (ref.node->kind == JsonKind::array) {
            return store_in_array(container, static_cast<std::size_t>(index), std::move(item)) != nullptr;
        }
        char buffer[12];
        container.member(detail::index_name(static_cast<std::uint32_t>(index), buffer)) = std::move(item);
        return true;
    });
}

bool JsonDocument::remove_item(int index, std::string_view path)
{
    return at_path(path, false, [&](const JsonNodeRef& ref) {
        if (!ref.has_value() || ref.node->kind != JsonKind::array) return false;
        std::vector<JsonValue>& items = ref.node->container->items;
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
        items.erase(items.begin() + index);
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
        return ref.parent->container->erase(ref.last.is_index ? detail::index_name(ref.last.index, buffer)
                                                              : ref.last.name);
    });
}
