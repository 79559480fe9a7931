#pragma once
// Text primitives over GBK texts. A byte of 0x80 or above starts a two-byte
// character; a match never starts on its second byte. Case folding touches the
// ASCII letters only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t text_npos = std::string_view::npos;

// First occurrence of `what` starting at byte `from` (which must lie on a
// character boundary), or text_npos. An empty `what` matches at `from`.
std::size_t find_text(std::string_view text, std::string_view what, std::size_t from = 0,
                      bool ignore_case = false);

// Last occurrence of `what` that lies wholly within the first `limit` bytes, or text_npos.
std::size_t find_last_text(std::string_view text, std::string_view what,
                           std::size_t limit = text_npos, bool ignore_case = false);

bool contains_text(std::string_view text, std::string_view what, bool ignore_case = false);
bool starts_with_text(std::string_view text, std::string_view prefix, bool ignore_case = false);

// A-Z become a-z; the second byte of a two-byte character stays.
std::string to_lower_ascii(std::string_view text);
// a-z become A-Z; the second byte of a two-byte character stays.
std::string to_upper_ascii(std::string_view text);

// Removes leading and trailing 0x20 bytes and full-width spaces (0xA1 0xA1).
std::string trim_spaces(std::string_view text);

// Cuts at every exact occurrence of `separator`. An empty text gives no pieces;
// a separator at the very end gives no empty last piece.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

// Every occurrence of `from` (searched as above) replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to,
                        bool ignore_case = false);
