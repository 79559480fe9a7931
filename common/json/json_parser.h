#pragma once
// A strict reader of JSON texts (RFC 8259). It works without recursion and
// refuses nesting deeper than json_max_depth, numbers beyond the range of a
// double, unpaired surrogates, invalid UTF-8 and everything after the value.
// It reads UTF-8, or GBK texts as they come from callers: then only the parts
// of strings that are not ASCII go through the code-page conversion, which
// keeps large ASCII payloads (base64 images) off the slow path.

#include <cstddef>
#include <string_view>

#include "common/json/json_value.h"

enum class JsonParseError : int {
    none = 0,
    unexpected_end = 1,
    unexpected_character = 2,
    expected_name = 3,
    expected_colon = 4,
    expected_comma_or_close = 5,
    invalid_number = 6,
    number_out_of_range = 7,
    control_character = 8,
    invalid_escape = 9,
    unpaired_surrogate = 10,
    invalid_utf8 = 11,
    too_deep = 12,
    trailing_characters = 13,
    empty_text = 14,
    out_of_memory = 15,
};

struct JsonParseFailure {
    JsonParseError error = JsonParseError::none;
    std::size_t offset = 0;  // byte offset into the text that failed, in its own encoding
};

const char* describe(JsonParseError error);

enum class JsonTextEncoding { utf8, gbk };

// Reads `text` into `out` (texts of the tree are UTF-8 either way). On failure
// `out` holds whatever was built so far. In GBK, bytes that are not a GBK
// character become "?" as the code-page conversion has it.
bool parse_json_text(std::string_view text, JsonTextEncoding encoding, JsonValue& out, JsonParseFailure& failure);

// The value of a hexadecimal digit (either case), or -1.
int hex_digit_value(char c);
// Appends the UTF-8 form of a code point (U+0000 to U+10FFFF, no surrogates).
void append_utf8(char32_t code_point, std::string& out);
// Length of the valid UTF-8 sequence at `p` that starts with a byte of 0x80 or
// above, or 0 when it is not one (overlong forms and surrogates included).
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);
