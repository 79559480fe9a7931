#pragma once
// The parser a memory probe measures: parses the text into a tree, destroys it,
// and returns how many items its root held (an array's length; for an object,
// at least 1 when its first member is there), or -1 when the text did not parse.
// The count proves that the tree really held the text.

#include <string>

int parse_and_count(const std::string& text);
