#pragma once
// Replacing matches the way ECMAScript's String.prototype.replace does.

#include <string>
#include <string_view>
#include <vector>

#include "common/regex/compiled_regex.h"

namespace regex_detail {

// `subject` with each of `matches` (in order, not overlapping) replaced by
// `replacement`, in which "$$" is a "$", "$&" the match, "$`" the text before it,
// "$'" the text after it, and "$1".."$99" a group (the empty text when the group
// took part in no match). Of "$nn" the two digits are taken when they name a
// group, else the first digit when it does; any other "$" stays as it is.
std::u16string replace_matches(std::u16string_view subject, const std::vector<RegexMatch>& matches,
                               std::u16string_view replacement);

}  // namespace regex_detail
