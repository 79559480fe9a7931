/*
 * Makes values of the different kinds and keeps an object's members in two parallel vectors, names
 * and items, which must grow and shrink together. Lookups scan the names while an object is small
 * and go through a hash index once it is large. A lookup that misses builds that index, adding a
 * member extends it, and erasing one drops it.
 */
#include "common/json/json_value.h"

#include <algorithm>

namespace detail {

namespace {

constexpr std::size_t index_threshold = 16;

}  // namespace

JsonValue JsonValue::make_null()
{
    JsonValue value;
    value.kind = JsonKind::null;
    return value;
}

JsonValue JsonValue::make_boolean(bool flag)
{
    JsonValue value;
    value.kind = JsonKind::boolean;
    value.boolean = flag;
    return value;
}

JsonValue JsonValue::make_number(double number)
{
    JsonValue value;
    value.kind = JsonKind::number;
    value.number = number;
    return value;
}

JsonValue JsonValue::make_text(std::string text)
{
    JsonValue value;
    value.kind = JsonKind::text;
    value.text = std::move(text);
    return value;
}

JsonValue JsonValue::make_array()
{
    JsonValue value;
    value.kind = JsonKind::array;
    value.container = std::make_unique<JsonContainer>();
    return value;
}

JsonValue JsonValue::make_object()
{
    JsonValue value;
    value.kind = JsonKind::object;
    value.container = std::make_unique<JsonContainer>();
    return value;
}

// A scalar or absent value counts 0, [] counts 1 and [[1]] counts 2.
int JsonValue::depth() const
{
    if (!is_container()) return 0;
    int deepest = 0;
    for (const JsonValue& item : container->items) deepest = std::max(deepest, item.depth());
    return deepest + 1;
}

// The pointer leads into items, so adding or erasing a member may invalidate it.
JsonValue* JsonContainer::find(std::string_view name)
{
    if (index_) {
        auto found = index_->find(name);
        return found == index_->end() ? nullptr : &items[found->second];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return &items[i];
    }
    // Adding a member looks it up first, so an object of 17 members gets its index when the 18th
    // arrives.
    if (names.size() > index_threshold) build_index();
    return nullptr;
}

JsonValue& JsonContainer::member(std::string_view name)
{
    if (JsonValue* existing = find(name)) return *existing;
    if (names.empty()) {  // answers' objects have a handful of members: grow once, not 1, 2, 4
        names.reserve(4);
        items.reserve(4);
    }
    names.emplace_back(name);
    items.emplace_back();
    // The lookup above may just have built the index, without the new name, so it is added here.
    if (index_) index_->emplace(names.back(), static_cast<std::uint32_t>(names.size() - 1));
    return items.back();
}

bool JsonContainer::erase(std::string_view name)
{
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return false;
    std::size_t position = static_cast<std::size_t>(found - names.begin());
    names.erase(found);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    index_.reset();  // positions moved; rebuilt on the next lookup that needs it
    return true;
}

void JsonContainer::build_index()
{
    auto index = std::make_unique<NameIndex>();
    index->reserve(names.size() * 2);
    // emplace keeps the first position of a repeated name, the one the linear scan would find too.
    for (std::size_t i = 0; i < names.size(); ++i) index->emplace(names[i], static_cast<std::uint32_t>(i));
    index_ = std::move(index);
}

}  // namespace detail
