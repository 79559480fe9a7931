#pragma once
// A strict reader of JSON texts (RFC 8259) with JavaScript's values. It works
// without recursion and refuses nesting deeper than json_max_depth, invalid
// UTF-8 and everything after the value. A number beyond the range of a double
// reads as Infinity (or -Infinity) and one too small as zero, and a \u escape
// that leaves half a surrogate pair keeps that unit (common/json/unicode_escape.h),
// as a script's JSON reader has them.
// It reads a document's UTF-8 (where a kept lone surrogate may stand in a
// string as it is stored), or GBK texts as they come from callers: then only
// the parts of strings that are not ASCII go through the code-page conversion,
// which keeps large ASCII payloads (base64 images) off the slow path.

#include <cstddef>
#include <string_view>

#include "common/json/json_value.h"

namespace detail {

// The number of each code is fixed: error records carry it.
enum class JsonParseError : int {
    none = 0,
    unexpected_end = 1,
    unexpected_character = 2,
    expected_name = 3,
    expected_colon = 4,
    expected_comma_or_close = 5,
    invalid_number = 6,
    control_character = 8,
    invalid_escape = 9,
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

// A document's own UTF-8, or a caller's GBK text, which like every text of the
// system ends at its first zero byte.
enum class JsonTextEncoding { utf8, gbk };

// Reads `text` into `out` (texts of the tree are UTF-8 either way). On failure
// `out` holds whatever was built so far. In GBK, bytes that are not a GBK
// character become "?" as the code-page conversion has it, and nothing after
// the first zero byte is read.
bool parse_json_text(std::string_view text, JsonTextEncoding encoding, JsonValue& out, JsonParseFailure& failure);

}  // namespace detail
