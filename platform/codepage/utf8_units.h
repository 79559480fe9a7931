#pragma once
// UTF-8 <-> UTF-16 without iconv, so that the replacement rules are exactly ours.

#include <string>
#include <string_view>

// Appends the UTF-16 units of `utf8`; each maximal invalid subsequence (Unicode's
// recommended practice) becomes one U+FFFD. Overlong forms and encoded surrogates are invalid.
void append_utf8_as_utf16(std::string_view utf8, std::u16string& out);

// Appends the UTF-8 bytes of `units`; a lone surrogate becomes U+FFFD.
void append_utf16_as_utf8(std::u16string_view units, std::string& out);
