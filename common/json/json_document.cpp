// Construction, parsing, path resolution and the reading operations.
#include "common/json/json_document.h"

#include <new>

#include "common/json/document_internals.h"
#include "common/json/json_path.h"
#include "common/json/json_reading.h"
#include "common/json/json_writer.h"
#include "common/json/text_bridge.h"

JsonDocument::JsonDocument() : name_("da")
{
    initialize();
}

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
        auto tree = std::make_shared<JsonTree>();
        tree->root = JsonValue::make_object();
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
        engine_->root = JsonValue::make_null();
        // The text is read as it is, zero bytes included: the parser refuses them where they stand.
        return parse_into_root(text, true, direct, want_error ? error : nullptr);
    } catch (...) {
        engine_->root = JsonValue::make_null();
        if (want_error && error) {
            *error = JsonError{};
            error->number = static_cast<std::int32_t>(JsonParseError::out_of_memory);
            error->description = describe(JsonParseError::out_of_memory);
        }
        return false;
    }
}

bool JsonDocument::parse_into_root(std::string_view text, bool from_gbk, bool direct, JsonError* error)
{
    JsonTextEncoding encoding = from_gbk ? JsonTextEncoding::gbk : JsonTextEncoding::utf8;
    JsonReading reading = read_json_value(text, encoding, direct, engine_->root);
    if (error) fill_json_error(reading, text, encoding, *error);
    return engine_->root.has_value();
}

JsonNodeRef JsonDocument::locate(std::string_view path, std::string* full_path) const
{
    if (!engine_) return {};
    JsonValue& root = engine_->root;
    // A path that starts with the document's name and names a node with a value
    // is taken as it is; any other path is read from the root.
    if (path.starts_with(name_)) {
        JsonNodeRef as_given = resolve_json_path(root, path.substr(name_.size()));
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
    return resolve_json_path(root, path, leading_member);
}

bool JsonDocument::resolve_path(std::string& path) const
{
    return guarded(false, [&] {
        UnicodeArgument unicode(path);
        std::string prefix;
        JsonNodeRef ref = locate(unicode.view(), &prefix);
        if (!prefix.empty()) path.insert(0, prefix);
        return ref.has_value();
    });
}

bool JsonDocument::exists(std::string_view path) const
{
    return guarded(false, [&] {
        UnicodeArgument unicode(path);
        return locate(unicode.view()).has_value();
    });
}

int JsonDocument::type_of(std::string_view path) const
{
    return guarded(-1, [&] {
        UnicodeArgument unicode(path);
        JsonNodeRef ref = locate(unicode.view());
        if (ref.state == JsonNodeState::malformed || ref.state == JsonNodeState::unreachable) return -1;
        if (ref.state == JsonNodeState::missing) return 0;
        switch (ref.node->kind) {
        case JsonKind::absent:
        case JsonKind::null: return 0;
        case JsonKind::boolean: return 1;
        case JsonKind::number: return 2;
        case JsonKind::object: return 4;
        case JsonKind::array: return 5;
        case JsonKind::text: return 6;
        }
        return -1;
    });
}

std::string JsonDocument::to_text() const
{
    return guarded(std::string(), [&] {
        if (!engine_) return std::string();
        return node_as_text(&engine_->root, true);
    });
}

std::string JsonDocument::get_text(std::string_view path, bool as_json) const
{
    return guarded(std::string(), [&] {
        UnicodeArgument unicode(path);
        JsonNodeRef ref = locate(unicode.view());
        return node_as_text(ref.state == JsonNodeState::found ? ref.node : nullptr, as_json);
    });
}

std::string JsonDocument::get_json(std::string_view path) const
{
    return get_text(path, true);
}

double JsonDocument::get_number(std::string_view path) const
{
    return guarded(0.0, [&] {
        UnicodeArgument unicode(path);
        JsonNodeRef ref = locate(unicode.view());
        return ref.state == JsonNodeState::found && ref.node->kind == JsonKind::number ? ref.node->number : 0.0;
    });
}

JsonDocument JsonDocument::get_object(std::string_view path) const
{
    return guarded(JsonDocument(no_value_tag{}), [&] {
        UnicodeArgument unicode(path);
        JsonNodeRef ref = locate(unicode.view());
        return document_from_node(ref.state == JsonNodeState::found ? ref.node : nullptr);
    });
}

JsonDocument JsonDocument::get_item_object(int index, std::string_view path) const
{
    return guarded(JsonDocument(no_value_tag{}), [&] {
        UnicodeArgument unicode(path);
        return document_from_node(item_of(locate(unicode.view()), index));
    });
}

std::string JsonDocument::get_item_text(int index, std::string_view path, bool as_json) const
{
    return guarded(std::string(), [&] {
        UnicodeArgument unicode(path);
        return node_as_text(item_of(locate(unicode.view()), index), as_json);
    });
}

// The node's text (or JSON text) as the caller gets it: placeholders become
// backslashes, and the result is a GBK text.
std::string JsonDocument::node_as_text(const JsonValue* node, bool as_json)
{
    if (node == nullptr || node->kind == JsonKind::absent) return {};
    std::string out;
    if (as_json) {
        write_json(*node, out);
    } else {
        write_plain_text(*node, out);
    }
    restore_backslashes(out);
    return unicode_to_text(std::move(out));
}

// get_object's copy: the node's JSON text read into a fresh document as parse
// reads it, so a text node yields the JSON value its content spells.
JsonDocument JsonDocument::document_from_node(const JsonValue* node)
{
    JsonDocument document;
    if (!document.engine_) return document;
    std::string json;
    if (node) write_json(*node, json);
    restore_backslashes(json);
    document.engine_->root = JsonValue::make_null();
    document.parse_into_root(json, false, false, nullptr);
    return document;
}

// Element `index` of the node: an array's element, or an object's member named
// by the index's decimal text.
const JsonValue* JsonDocument::item_of(const JsonNodeRef& ref, int index)
{
    if (index < 0 || !ref.has_value() || !ref.node->is_container()) return nullptr;
    JsonContainer& container = *ref.node->container;
    if (ref.node->kind == JsonKind::array) {
        return static_cast<std::size_t>(index) < container.items.size() ? &container.items[static_cast<std::size_t>(index)]
                                                                        : nullptr;
    }
    char buffer[12];
    return container.find(index_name(static_cast<std::uint32_t>(index), buffer));
}
