#pragma once
// Compact JSON text of a value, and a value's plain text as a script's
// String() conversion gives it. Both produce UTF-8 and leave the backslash
// placeholder as it is.

#include <string>

#include "common/json/json_value.h"

namespace detail {

// Nothing for an absent value; array holes give "null", members without a value
// are left out; a kept lone surrogate is written as its \u escape.
void write_json(const JsonValue& value, std::string& out);
// Texts as they are, numbers by number_text, "true"/"false", "[object Object]",
// arrays as their items' texts joined by ","; null and absent give nothing.
void write_plain_text(const JsonValue& value, std::string& out);

}  // namespace detail
