#pragma once
// Text primitives over GBK texts. A byte of 0x80 or above starts a two-byte
// character; a match never starts on its second byte. Case folding touches the
// ASCII letters only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ascii.h"
#include "platform/base/gbk_search.h"

// Also from the headers above: find_text, starts_with_text, split_text,
// to_lower_ascii, to_upper_ascii.

// Last occurrence of `what` that lies wholly within the first `limit` bytes, or text_npos.
std::size_t find_last_text(std::string_view text, std::string_view what, std::size_t limit = text_npos,
                           bool ignore_case = false);

// The part of `text` after an occurrence of `marker`, or empty when there is none.
// A negative `position` searches forward from the 1-based byte position |position|
// (-1: from the start); zero or more takes the last occurrence that lies wholly
// within the first (length - position) bytes.
std::string text_after(std::string_view text, std::string_view marker, std::int32_t position = -1,
                       bool ignore_case = false);

bool contains_text(std::string_view text, std::string_view what, bool ignore_case = false);

// Removes leading and trailing 0x20 bytes and full-width spaces (0xA1 0xA1).
std::string trim_spaces(std::string_view text);

// Every occurrence of `from` (searched as above) replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to, bool ignore_case = false);

// Markers and patterns may write a double quote as "#引号", where a quote is awkward to
// type; every such marker becomes a double quote.
std::string expand_quote_markers(std::string_view text);
