#pragma once
// Searching GBK texts. A byte of 0x80 or above starts a two-byte character; a
// match never starts on its second byte. Ignoring case folds the ASCII letters
// only, and a two-byte character must be equal exactly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t text_npos = std::string_view::npos;

// True when `what` stands at byte `at` of `text` (`at` <= text.size()).
bool text_matches_at(std::string_view text, std::size_t at, std::string_view what, bool ignore_case);

inline bool starts_with_text(std::string_view text, std::string_view prefix, bool ignore_case = false)
{
    return text_matches_at(text, 0, prefix, ignore_case);
}

// First occurrence of `what` starting at byte `from` (which must lie on a
// character boundary), or text_npos. An empty `what` matches at `from`.
std::size_t find_text(std::string_view text, std::string_view what, std::size_t from = 0, bool ignore_case = false);

// Cuts at every exact occurrence of `separator`. An empty text gives no pieces;
// a separator at the very end gives no empty last piece.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);
