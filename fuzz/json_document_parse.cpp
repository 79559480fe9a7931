// JsonDocument::parse over GBK texts as callers hand them in: both readings
// (direct, and the one that reads a text value once more as JSON), with and
// without error details. Whatever parses must write out as JSON that reads back
// to the same text, and the reading operations must walk the tree safely.
//
// Flags: bit 0 direct, bit 1 want_error, bit 2 the text after the first zero
// byte is a path to read the document by (else the whole rest is the JSON text).

#include <string>
#include <vector>

#include "common/json/json_document.h"
#include "fuzz/fuzz_input.h"

namespace {

void read_by_path(const JsonDocument& document, std::string_view path)
{
    std::string full_path(path);
    document.resolve_path(full_path);
    document.exists(path);
    document.type_of(path);
    document.get_text(path);
    document.get_text(path, true);
    document.get_number(path);
    document.count(path);
    std::vector<std::string> names;
    document.member_names(names, path);
    std::vector<std::string> values;
    document.node_values(values, path, true);
    document.get_item_text(0, path, true);
    document.get_object(path).to_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool with_path = size > 0 && (data[0] & 4) != 0;
    const fuzz::Input input = fuzz::split_input(data, size, with_path ? 2 : 1);
    if (input.texts.empty()) return 0;
    const bool direct = input.flag(0);
    const bool want_error = input.flag(1);
    const std::string_view text = input.text(0);

    JsonDocument document;
    JsonError error;
    const bool parsed = document.parse(text, direct, &error, want_error);
    if (want_error && error.number != 0) {
        fuzz::check(!parsed, "parse reports an error and success at once");
        fuzz::check(error.line >= 1 && error.column >= 1, "error position counts from 1");
    }
    if (!parsed) return 0;

    const std::string written = document.to_text();
    JsonDocument again;
    JsonError again_error;
    // (A root that is written as null, such as a number beyond a double's range,
    // reads back as a valid null for which parse answers false: the error counts.)
    again.parse(written, true, &again_error, true);
    fuzz::check(again_error.number == 0, "written JSON does not read back");
    fuzz::check(again.to_text() == written, "written JSON reads back as another value");

    if (with_path) read_by_path(document, input.text(1));
    std::vector<std::string> values;
    document.node_values(values, {}, true);
    return 0;
}
