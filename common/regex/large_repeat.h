#pragma once
// PCRE2 stores a repeat count in 16 bits, so it refuses a bound above 65535
// that ECMAScript accepts. For an item that matches one character in at most
// one way (a character, an escape for one, a class, "."), the same repeat is
// written with bounds PCRE2 takes, trying the counts in the same order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace regex_detail {

inline constexpr std::uint64_t largest_pcre2_repeat = 65535;

enum class RepeatKind { greedy, lazy, possessive };

// `item` (already in PCRE2's grammar) repeated `least` to `most` times
// (std::nullopt: no upper bound), as one group.
std::u16string one_character_repeat(std::u16string_view item, std::uint64_t least, std::optional<std::uint64_t> most,
                                    RepeatKind kind);

}  // namespace regex_detail
