#pragma once
// The system's texts cannot hold a zero byte: wherever outside bytes become a
// text, they end at the first zero.

#include <string_view>

// `text` up to (not including) its first zero byte; all of it when it has none.
constexpr std::string_view up_to_first_zero(std::string_view text) { return text.substr(0, text.find('\0')); }

// The same cut for UTF-16 units, at the first zero unit.
constexpr std::u16string_view up_to_first_zero(std::u16string_view units) { return units.substr(0, units.find(u'\0')); }
