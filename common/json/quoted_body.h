#pragma once
// Items given as plain text to add_item and set_item are read as the inside of a
// single-quoted script string literal: backslash escapes are decoded, and an
// apostrophe, carriage return or line feed that is not escaped is an error.

#include <string>
#include <string_view>

// False (and `out` unspecified) for an unescaped apostrophe or line end, an
// unfinished or malformed \x or \u escape, and a \u escape that leaves half a
// surrogate pair (a text of the document cannot hold one).
bool decode_quoted_body(std::string_view utf8, std::string& out);
