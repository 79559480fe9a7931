/*
 * Turns a text into a JSON value in one or two strict parses, and turns a failed reading into a
 * line, a column and the line's text. The reader first settles blank input itself, then hands the
 * rest to the parser, and unwraps one level of JSON carried in a string. What it records in the
 * reading is what the report works from, so the report must get the same text and encoding that
 * were read.
 */
#include "common/json/json_reading.h"

#include <algorithm>

#include "common/json/text_bridge.h"
#include "platform/base/text_cut.h"

namespace detail {

namespace {

// The part of `text` that is read: a caller's text ends at its first zero byte.
std::string_view read_part(std::string_view text, JsonTextEncoding encoding)
{
    return encoding == JsonTextEncoding::gbk ? up_to_first_zero(text) : text;
}

// The length of the text read when it holds nothing but JSON white space, or npos.
std::size_t blank_length(std::string_view text, JsonTextEncoding encoding)
{
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return text.size();
    // For GBK, two spaces and then a zero byte give 2, while in UTF-8 the zero byte counts as
    // content and goes to the parser.
    return encoding == JsonTextEncoding::gbk && text[first] == '\0' ? first : std::string_view::npos;
}

bool read_once(std::string_view text, JsonTextEncoding encoding, bool direct, JsonTree& tree, JsonValue& out,
               JsonReading& reading)
{
    if (std::size_t blank = blank_length(text, encoding); blank != std::string_view::npos) {
        if (!direct) {
            out = JsonValue();
            return true;
        }
        reading.failure = {JsonParseError::empty_text, blank};
        return false;
    }
    out = JsonValue();
    return parse_json_text(text, encoding, tree, out, reading.failure);
}

}  // namespace

JsonReading read_json_value(std::string_view text, JsonTextEncoding encoding, bool direct, JsonTree& tree,
                            JsonValue& out)
{
    JsonReading reading;
    reading.valid = read_once(text, encoding, direct, tree, out, reading);
    if (reading.valid && !direct && out.kind == JsonKind::text) {
        // Copied out because the second reading resets and refills `out`; on failure the copy
        // moves on to the report.
        std::string content(out.text());  // UTF-8, as every text of the tree
        // This happens once only: a text found inside the text stays a text.
        reading.valid = read_once(content, JsonTextEncoding::utf8, false, tree, out, reading);
        if (!reading.valid) {
            reading.failed_inside = true;
            reading.inner_text = std::move(content);
        }
    }
    // A failed parse may leave a partly built value here.
    if (!reading.valid) out = JsonValue::make_null();
    return reading;
}

JsonFailureReport report_failure(const JsonReading& reading, std::string_view given, JsonTextEncoding encoding)
{
    JsonFailureReport report;
    if (reading.valid) return report;
    // The offset now counts bytes of the UTF-8 content, not of the given text.
    if (reading.failed_inside) encoding = JsonTextEncoding::utf8;
    std::string_view text = reading.failed_inside ? std::string_view(reading.inner_text) : read_part(given, encoding);
    auto as_gbk = [encoding](std::string_view part) {
        return encoding == JsonTextEncoding::gbk ? std::string(part) : unicode_to_text(part);
    };
    std::size_t offset = std::min(reading.failure.offset, text.size());

    std::size_t line_start = 0;
    std::int32_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        // CR LF counts once, at its LF; a lone CR also ends a line.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t line_end = text.find_first_of("\r\n", offset);
    if (line_end == std::string_view::npos) line_end = text.size();

    report.error = reading.failure.error;
    report.line_text = as_gbk(text.substr(line_start, line_end - line_start));
    report.line = line;
    // Converting the prefix first makes the column count GBK bytes: after one Chinese character of
    // three UTF-8 bytes it is 3, not 4.
    report.column = static_cast<std::int32_t>(as_gbk(text.substr(line_start, offset - line_start)).size()) + 1;
    return report;
}

}  // namespace detail
