#pragma once
// Matching of a file name against a pattern with the wildcards * (any run of
// characters, none included) and ? (exactly one character). Both are UTF-8; ? takes
// one whole character. Every other character matches itself only.

#include <string_view>

bool wildcard_match(std::string_view pattern, std::string_view name);
