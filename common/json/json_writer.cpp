/*
 * Turns a value tree into text in two ways, both by recursion and both appending to `out` without
 * clearing it. write_json produces JSON, sending texts and member names through write_quoted,
 * which copies plain stretches whole and escapes the rest. write_plain_text follows the script's
 * string conversion, with no quotes or brackets around texts and arrays.
 */
#include "common/json/json_writer.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "common/json/number_text.h"
#include "common/json/unicode_escape.h"

namespace detail {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_unicode_escape(char32_t unit, std::string& out)
{
    out += "\\u";
    out += hex_digits[(unit >> 12) & 0xF];
    out += hex_digits[(unit >> 8) & 0xF];
    out += hex_digits[(unit >> 4) & 0xF];
    out += hex_digits[unit & 0xF];
}

// Characters above U+007F that are written as \u escapes: invisible format and
// separator characters that some readers treat as line ends or drop, and kept
// lone surrogates, which have no UTF-8 form.
bool escaped_above_ascii(char32_t c)
{
    return (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

// Per ASCII character: 0 when it stands as it is, the letter of its short escape, or u for \uXXXX.
constexpr std::array<char, 128> ascii_escapes = [] {
    std::array<char, 128> escapes{};
    // All control characters get the long form first; the short escapes below then replace some of
    // these entries, so the order matters.
    for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
    escapes[0x7F] = 'u';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    escapes['\b'] = 'b';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\f'] = 'f';
    escapes['\r'] = 'r';
    return escapes;
}();

void write_quoted(std::string_view text, std::string& out)
{
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // `run` is the first byte not yet copied. For a"b, the quote makes the loop append a, then the
    // escape, and `run` moves on to b, which the final append writes.
    const auto* run = p;
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            char escape = ascii_escapes[c];
            if (escape == 0) {
                ++p;
                continue;
            }
            out.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(p));
            if (escape == 'u') {
                append_unicode_escape(c, out);
            } else {
                out += '\\';
                out += escape;
            }
            run = ++p;
            continue;
        }
        TextUnit unit = read_text_unit(p, end);
        // A character that needs no escape only advances `p`, so its bytes stay in the run and are
        // copied unchanged.
        if (escaped_above_ascii(unit.value)) {
            out.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(p));
            append_unicode_escape(unit.value, out);
            run = p + unit.length;
        }
        p += unit.length;
    }
    // Writes what follows the last escape, or the whole text when nothing was escaped.
    out.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(end));
    out += '"';
}

}  // namespace

void write_json(const JsonValue& value, std::string& out)
{
    switch (value.kind) {
    // An absent root leaves `out` as it was; the container cases below deal with absent children
    // themselves.
    case JsonKind::absent: return;
    case JsonKind::null: out += "null"; return;
    case JsonKind::boolean: out += value.boolean() ? "true" : "false"; return;
    case JsonKind::number:
        // JSON has no form for NaN or the infinities.
        if (std::isfinite(value.number())) {
            append_number_text(value.number(), out);
        } else {
            out += "null";
        }
        return;
    case JsonKind::text: write_quoted(value.text(), out); return;
    case JsonKind::array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.items()) {
            if (!first) out += ',';
            first = false;
            // A hole must keep its place, or later items would change position: a hole followed by
            // 1 gives [null,1].
            if (item.kind == JsonKind::absent) {
                out += "null";
            } else {
                write_json(item, out);
            }
        }
        out += ']';
        return;
    }
    case JsonKind::object: {
        out += '{';
        bool first = true;
        for (const JsonMember& member : value.members()) {
            // Skipped before the comma is written, so an absent first member followed by b gives
            // {"b":1} with no stray comma.
            if (member.value.kind == JsonKind::absent) continue;
            if (!first) out += ',';
            first = false;
            write_quoted(member.name.text(), out);
            out += ':';
            write_json(member.value, out);
        }
        out += '}';
        return;
    }
    }
}

// Null and absent items write nothing but keep their commas, so [1,null,2] gives 1,,2. Nested
// arrays run together: [[1,2],3] gives 1,2,3.
void write_plain_text(const JsonValue& value, std::string& out)
{
    switch (value.kind) {
    case JsonKind::absent:
    case JsonKind::null: return;
    case JsonKind::boolean: out += value.boolean() ? "true" : "false"; return;
    case JsonKind::number: append_number_text(value.number(), out); return;
    case JsonKind::text: out += value.text(); return;
    case JsonKind::object: out += "[object Object]"; return;
    case JsonKind::array: {
        bool first = true;
        for (const JsonValue& item : value.items()) {
            if (!first) out += ',';
            first = false;
            write_plain_text(item, out);
        }
        return;
    }
    }
}

}  // namespace detail
