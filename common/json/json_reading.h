#pragma once
// Reading a JSON text the way a document takes one in: parse, the writing
// operations that take JSON values, and get_object.

#include <string>
#include <string_view>

#include "common/json/json_parser.h"
#include "common/json/json_value.h"

struct JsonError;

struct JsonReading {
    bool valid = true;
    JsonParseFailure failure;
    // The text the failure lies in, when it is the content of a text value read
    // a second time (else the failure lies in the text given).
    bool failed_inside = false;
    std::string inner_text;
};

// Reads `text` into `out`.
// - `direct` false: an empty or blank text (JSON white space only) gives no value
//   (absent), and a value that is itself a text has its content read once more
//   the same way. Answers that carry their JSON inside a string thus read as the
//   JSON they carry. Both readings are strict JSON.
// - `direct` true: the value is taken as it is; an empty or blank text is invalid.
// An invalid text leaves `out` null.
JsonReading read_json_value(std::string_view text, JsonTextEncoding encoding, bool direct, JsonValue& out);

// Fills all eight fields of `error` for this reading of `text`.
void fill_json_error(const JsonReading& reading, std::string_view text, JsonTextEncoding encoding, JsonError& error);
