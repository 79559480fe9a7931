#pragma once
// JsonDocument: one JSON value (JavaScript value model) read and changed by
// dotted path ("data.session", "list[0]", or with the document's name in front,
// "da.data.session"; a member name is any run of characters other than ".",
// "[" and "]"). Texts cross this interface as GBK texts and are Unicode inside.
// No operation throws: a failure gives the empty value of its result kind
// (empty text, 0, false, an empty list, a document without a value).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Details of a failed parse, filled on request. `text` is the line of the parsed
// text where the error lies; `line` and `column` count from 1 (the column in
// bytes of that line). All zero and empty when the parse met no error.
struct JsonError {
    std::int32_t number = 0;  // a code of the reader's JsonParseError (common/json/json_parser.h)
    std::string source;
    std::string description;
    std::string help_file;
    std::int32_t help_context = 0;
    std::string text;
    std::int32_t line = 0;
    std::int32_t column = 0;
};

namespace detail {
struct JsonTree;
struct JsonNodeRef;
struct JsonValue;
}  // namespace detail

class JsonDocument {
public:
    // A fresh document: name "da", the root an empty object.
    JsonDocument();
    // destroy: releases this document's reference to the value.
    ~JsonDocument();
    JsonDocument(JsonDocument&& other) noexcept;
    JsonDocument& operator=(JsonDocument&& other) noexcept;
    // Copies share their value, so only copy() makes them, on purpose.
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // A second document with its own name that shares this one's value.
    JsonDocument copy() const;
    // A fresh value for this document alone: the root becomes an empty object.
    void initialize();

    // Replaces the root by the value of `text`, read up to its first zero byte as
    // every text is; true when the new root is neither null nor absent. With
    // `direct` false a value that is itself a text is read once more (once only)
    // as JSON, and an empty or blank text (JSON white space only) leaves the root
    // absent; with `direct` true the value is taken as it is and an empty or blank
    // text is invalid. Both readings are strict JSON (no comments, single quotes,
    // NaN or trailing commas) with JavaScript's values: a number beyond a double's
    // range is Infinity (written back as null), and a \u escape that leaves half a
    // surrogate pair keeps that one unit (read as "?", written back as its \u
    // escape). An invalid text leaves the root null. With `want_error` the details
    // are written to *error (when given).
    bool parse(std::string_view text, bool direct = false, JsonError* error = nullptr, bool want_error = false);
    // The root as compact JSON text ("" when absent).
    std::string to_text() const;

    // Reading.
    bool resolve_path(std::string& path) const;  // rewrites `path` to the full path
    bool exists(std::string_view path) const;
    // 0 null or missing, 1 truth value, 2 number, 4 object, 5 array, 6 text;
    // -1 when the node cannot be reached or the path is malformed.
    int type_of(std::string_view path) const;
    std::string get_text(std::string_view path, bool as_json = false) const;
    std::string get_json(std::string_view path) const;
    double get_number(std::string_view path) const;
    int count(std::string_view path = {}) const;
    int member_names(std::vector<std::string>& names, std::string_view path = {}) const;
    int node_values(std::vector<std::string>& values, std::string_view path = {}, bool recursive = false) const;
    JsonDocument get_object(std::string_view path) const;
    JsonDocument get_item_object(int index, std::string_view path = {}) const;
    std::string get_item_text(int index, std::string_view path = {}, bool as_json = false) const;

    // Writing and editing. A write can create the last member of a path, never one between.
    bool clear();
    bool set_text(std::string_view path, std::string_view value, bool as_json = false);
    bool set_json(std::string_view path, std::string_view json);
    bool set_number(std::string_view path, double number);
    bool add_item(std::string_view value, std::string_view path = {}, bool as_json = false, bool at_front = false);
    bool set_item(int index, std::string_view path, std::string_view value, bool as_json = false);
    bool remove_item(int index, std::string_view path = {});
    bool remove(std::string_view path);

    const std::string& name() const { return name_; }
    // The value this document shares with its copies (nullptr after a move): the
    // counterpart of a script engine reference; holding it keeps the value alive.
    std::shared_ptr<detail::JsonTree> engine() const { return engine_; }

private:
    struct no_value_tag {};
    // A document without a value, the empty result of the operations that return documents.
    explicit JsonDocument(no_value_tag);

    std::string name_;
    std::shared_ptr<detail::JsonTree> engine_;

    // Resolves a UTF-8 path; `full_path` gets the prefix that completes it.
    detail::JsonNodeRef locate(std::string_view path, std::string* full_path = nullptr) const;
    // Runs `body` on the node a caller's path names; `fallback` when anything fails.
    template <typename T, typename Body>
    T at_path(std::string_view path, T fallback, Body&& body) const;
    bool parse_into_root(std::string_view text, bool from_gbk, bool direct, JsonError* error);
    static JsonDocument document_from_node(const detail::JsonValue* node);
};
