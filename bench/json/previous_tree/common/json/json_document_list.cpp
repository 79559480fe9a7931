// The operations that list a node's contents.
#include "common/json/document_internals.h"
#include "common/json/json_document.h"
#include "common/json/json_path.h"
#include "common/json/number_text.h"
#include "common/json/text_bridge.h"

using detail::JsonKind;
using detail::JsonNodeRef;
using detail::JsonValue;

namespace {

// Joins the values of node_values; a fixed text of the system that no answer contains.
constexpr char8_t value_separator_utf8[] = u8"[2020年7月20日20时0分0秒]";

std::string_view value_separator()
{
    return {reinterpret_cast<const char*>(value_separator_utf8), sizeof value_separator_utf8 - 1};
}

void collect_values(const JsonValue& node, bool recursive, std::string& joined, bool& first)
{
    for (const JsonValue& item : node.container->items) {
        switch (item.kind) {
        case JsonKind::absent:
        case JsonKind::null: continue;
        case JsonKind::array:
        case JsonKind::object:
            if (recursive) collect_values(item, recursive, joined, first);
            continue;
        default: break;
        }
        if (!first) joined += value_separator();
        first = false;
        if (item.kind == JsonKind::text) {
            joined += item.text;  // the placeholder stays as it is here
        } else if (item.kind == JsonKind::number) {
            detail::append_number_text(item.number, joined);
        } else {
            joined += item.boolean ? "true" : "false";
        }
    }
}

}  // namespace

int JsonDocument::count(std::string_view path) const
{
    return at_path(path, 0, [&](const JsonNodeRef& ref) {
        if (!ref.has_value() || ref.node->kind != JsonKind::array) return 0;
        return static_cast<int>(ref.node->container->items.size());
    });
}

int JsonDocument::member_names(std::vector<std::string>& names, std::string_view path) const
{
    names.clear();
    return at_path(path, 0, [&](const JsonNodeRef& ref) {
        if (!ref.has_value() || ref.node->kind != JsonKind::object) return 0;
        // Members stored without a value are still members, and are listed.
        for (const std::string& name : ref.node->container->names) names.push_back(detail::unicode_to_text(name));
        return static_cast<int>(names.size());
    });
}

int JsonDocument::node_values(std::vector<std::string>& values, std::string_view path, bool recursive) const
{
    values.clear();
    return at_path(path, 0, [&](const JsonNodeRef& ref) {
        if (!ref.has_value() || !ref.node->is_container()) return 0;
        std::string joined;
        bool first = true;
        collect_values(*ref.node, recursive, joined, first);
        // The values travel joined by the separator and are cut at it again, so a
        // value that holds the separator splits, and a final empty value is lost.
        std::string_view rest = joined;
        while (!rest.empty()) {
            std::size_t cut = rest.find(value_separator());
            if (cut == std::string_view::npos) cut = rest.size();
            values.push_back(detail::unicode_to_text(rest.substr(0, cut)));
            if (cut == rest.size()) break;
            rest.remove_prefix(cut + value_separator().size());
        }
        return static_cast<int>(values.size());
    });
}
