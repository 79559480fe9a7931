// Construction, parsing, path resolution and the reading operations.
#include "common/json/json_document.h"

#include <new>

#include "common/json/document_internals.h"
#include "common/json/json_path.h"
#include "common/json/json_reading.h"
#include "common/json/json_writer.h"
#include "common/json/text_bridge.h"

using detail::JsonKind;
using detail::JsonNodeRef;
using detail::JsonNodeState;
using detail::JsonValue;

namespace {

// The kind codes type_of answers with.
enum class KindCode : int { unreachable = -1, none = 0, boolean = 1, number = 2, object = 4, array = 5, text = 6 };

KindCode kind_code(const JsonNodeRef& ref)
{
    switch (ref.state) {
    case JsonNodeState::malformed:
    case JsonNodeState::unreachable: return KindCode::unreachable;
    case JsonNodeState::missing: return KindCode::none;
    case JsonNodeState::found: break;
    }
    switch (ref.node->kind) {
    case JsonKind::absent:
    case JsonKind::null: return KindCode::none;
    case JsonKind::boolean: return KindCode::boolean;
    case JsonKind::number: return KindCode::number;
    case JsonKind::object: return KindCode::object;
    case JsonKind::array: return KindCode::array;
    case JsonKind::text: return KindCode::text;
    }
    return KindCode::unreachable;
}

JsonError error_record(const detail::JsonFailureReport& report)
{
    JsonError error;
    if (report.error == detail::JsonParseError::none) return error;
    error.number = static_cast<std::int32_t>(report.error);
    error.source = "JSON";
    error.description = detail::describe(report.error);
    error.text = report.line_text;
    error.line = report.line;
    error.column = report.column;
    return error;
}

const JsonValue* found_node(const JsonNodeRef& ref) { return ref.state == JsonNodeState::found ? ref.node : nullptr; }

// Element `index` of the node: an array's element, or an object's member named
// by the index's decimal text.
const JsonValue* item_of(detail::JsonTree& tree, const JsonNodeRef& ref, int index)
{
    if (index < 0 || !ref.has_value() || !ref.node->is_container()) return nullptr;
    if (ref.node->kind == JsonKind::array) {
        return static_cast<std::size_t>(index) < ref.node->size ? &ref.node->items()[static_cast<std::size_t>(index)]
                                                                : nullptr;
    }
    char buffer[12];
    return tree.find(*ref.node, detail::index_name(static_cast<std::uint32_t>(index), buffer));
}

// The node's text (or JSON text) as the caller gets it: placeholders become
// backslashes, and the result is a GBK text.
std::string node_as_text(const JsonValue* node, bool as_json)
{
    if (node == nullptr || node->kind == JsonKind::absent) return {};
    std::string out;
    if (as_json) {
        detail::write_json(*node, out);
    } else {
        detail::write_plain_text(*node, out);
    }
    if (detail::ascii_without_zero(out)) return out;
    detail::restore_backslashes(out);
    return detail::unicode_to_text(std::move(out));
}

}  // namespace

JsonDocument::JsonDocument() : name_("da") { initialize(); }

JsonDocument::JsonDocument(no_value_tag) : name_("da") {}

JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&& other) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept = default;

JsonDocument JsonDocument::copy() const
{
    JsonDocument twin(no_value_tag{});
    twin.engine_ = engine_;  // the name is always "da"
    return twin;
}

void JsonDocument::initialize()
{
    try {
        auto tree = std::make_shared<detail::JsonTree>();
        tree->root = tree->make_object();
        engine_ = std::move(tree);
    } catch (...) {
        engine_.reset();  // a document without a value: reads empty, writes fail
    }
}

bool JsonDocument::parse(std::string_view text, bool direct, JsonError* error, bool want_error)
{
    // Every parse starts from a fresh value, so copies made earlier keep the old
    // one. A value nobody else refers to is simply reused.
    if (!engine_ || engine_.use_count() > 1) initialize();
    if (!engine_) return false;
    try {
        engine_->reset();
        engine_->root = JsonValue::make_null();
        return parse_into_root(text, true, direct, want_error ? error : nullptr);
    } catch (...) {
        engine_->reset();
        engine_->root = JsonValue::make_null();
        if (want_error && error) {
            detail::JsonFailureReport report;
            report.error = detail::JsonParseError::out_of_memory;
            *error = error_record(report);
        }
        return false;
    }
}

bool JsonDocument::parse_into_root(std::string_view text, bool from_gbk, bool direct, JsonError* error)
{
    auto encoding = from_gbk ? detail::JsonTextEncoding::gbk : detail::JsonTextEncoding::utf8;
    detail::JsonReading reading = detail::read_json_value(text, encoding, direct, *engine_, engine_->root);
    if (error) *error = error_record(detail::report_failure(reading, text, encoding));
    return engine_->root.has_value();
}

JsonNodeRef JsonDocument::locate(std::string_view path, std::string* full_path) const
{
    if (!engine_) return {};
    // A path that starts with the document's name and names a node with a value
    // is taken as it is; any other path is read from the root.
    if (path.starts_with(name_)) {
        JsonNodeRef as_given = detail::resolve_json_path(*engine_, path.substr(name_.size()));
        if (as_given.has_value()) {
            if (full_path) full_path->clear();  // the caller keeps its path
            return as_given;
        }
    }
    if (full_path) {
        *full_path = name_;
        if (!path.empty() && path.front() != '[') *full_path += '.';
    }
    bool leading_member = !path.empty() && path.front() != '[';
    return detail::resolve_json_path(*engine_, path, leading_member);
}

bool JsonDocument::resolve_path(std::string& path) const
{
    return detail::guarded(false, [&] {
        detail::UnicodeArgument unicode(path);
        std::string prefix;
        JsonNodeRef ref = locate(unicode.view(), &prefix);
        if (!prefix.empty()) path.insert(0, prefix);
        return ref.has_value();
    });
}

bool JsonDocument::exists(std::string_view path) const
{
    return at_path(path, false, [](const JsonNodeRef& ref) { return ref.has_value(); });
}

int JsonDocument::type_of(std::string_view path) const
{
    return at_path(path, static_cast<int>(KindCode::unreachable),
                   [](const JsonNodeRef& ref) { return static_cast<int>(kind_code(ref)); });
}

std::string JsonDocument::to_text() const
{
    return detail::guarded(std::string(), [&] {
        if (!engine_) return std::string();
        return node_as_text(&engine_->root, true);
    });
}

std::string JsonDocument::get_text(std::string_view path, bool as_json) const
{
    return at_path(path, std::string(), [&](const JsonNodeRef& ref) { return node_as_text(found_node(ref), as_json); });
}

std::string JsonDocument::get_json(std::string_view path) const { return get_text(path, true); }

double JsonDocument::get_number(std::string_view path) const
{
    return at_path(path, 0.0, [](const JsonNodeRef& ref) {
        const JsonValue* node = found_node(ref);
        return node && node->kind == JsonKind::number ? node->number() : 0.0;
    });
}

JsonDocument JsonDocument::get_object(std::string_view path) const
{
    return at_path(path, JsonDocument(no_value_tag{}),
                   [](const JsonNodeRef& ref) { return document_from_node(found_node(ref)); });
}

JsonDocument JsonDocument::get_item_object(int index, std::string_view path) const
{
    return at_path(path, JsonDocument(no_value_tag{}),
                   [&](const JsonNodeRef& ref) { return document_from_node(item_of(*engine_, ref, index)); });
}

std::string JsonDocument::get_item_text(int index, std::string_view path, bool as_json) const
{
    return at_path(path, std::string(),
                   [&](const JsonNodeRef& ref) { return node_as_text(item_of(*engine_, ref, index), as_json); });
}

// get_object's copy: the node's JSON text read into a fresh document as parse
// reads it, so a text node yields the JSON value its content spells.
JsonDocument JsonDocument::document_from_node(const JsonValue* node)
{
    JsonDocument document;
    if (!document.engine_) return document;
    std::string json;
    if (node) detail::write_json(*node, json);
    detail::restore_backslashes(json);
    document.engine_->root = JsonValue::make_null();
    document.parse_into_root(json, false, false, nullptr);
    return document;
}
