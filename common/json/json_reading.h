#pragma once
// Reading a JSON text the way a document takes one in: parse, the writing
// operations that take JSON values, and get_object.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/json/json_parser.h"
#include "common/json/json_value.h"

namespace detail {

struct JsonReading {
    bool valid = true;
    JsonParseFailure failure;
    // The text the failure lies in, when it is the content of a text value read
    // a second time (else the failure lies in the text given).
    bool failed_inside = false;
    std::string inner_text;
};

// Reads `text` into `out`. A GBK text is a caller's, and like every text of the
// system it ends at its first zero byte; UTF-8 is a document's own.
// - `direct` false: an empty or blank text (JSON white space only) gives no value
//   (absent), and a value that is itself a text has its content read once more
//   the same way. Answers that carry their JSON inside a string thus read as the
//   JSON they carry. Both readings are strict JSON.
// - `direct` true: the value is taken as it is; an empty or blank text is invalid.
// An invalid text leaves `out` null.
// The blocks of the value come from `tree`, the tree it is meant for.
JsonReading read_json_value(std::string_view text, JsonTextEncoding encoding, bool direct, JsonTree& tree,
                            JsonValue& out);

// Why and where a reading failed, as a parse's error record shows it.
struct JsonFailureReport {
    JsonParseError error = JsonParseError::none;
    std::string line_text;    // the line the failure lies in, as a GBK text
    std::int32_t line = 0;    // from 1
    std::int32_t column = 0;  // from 1, in bytes of the line as a GBK text
};

// The report of this reading of `text` (all zero and empty when it was valid).
JsonFailureReport report_failure(const JsonReading& reading, std::string_view text, JsonTextEncoding encoding);

}  // namespace detail
