#pragma once
// Items given as plain text to add_item and set_item are read as the inside of a
// single-quoted script string literal: backslash escapes are decoded, and an
// apostrophe, carriage return or line feed that is not escaped is an error.

#include <string>
#include <string_view>

namespace detail {

// False (and `out` unspecified) for an unescaped apostrophe or line end, and an
// unfinished or malformed \x or \u escape. A \u escape that leaves half a
// surrogate pair keeps that unit, as a script's string does.
bool decode_quoted_body(std::string_view utf8, std::string& out);

}  // namespace detail
