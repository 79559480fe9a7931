#pragma once
// Patterns are written in ECMAScript's grammar; PCRE2 reads a near relative of it.
// This rewrites the escapes whose meaning differs so that PCRE2 (compiled with
// the options of compiled_regex.cpp) reads them as ECMAScript does.

#include <string>
#include <string_view>

namespace regex_detail {

// - \s and \S stand for ECMAScript's white space and line terminators (U+00A0,
//   U+3000 and the other Unicode space separators included), not ASCII only;
// - \v is the vertical tab only;
// - \B inside a class, and an escaped letter that ECMAScript gives no meaning
//   (\a \e \h \k \p \A \Q \E \R \X \z and the like), is that letter;
// - \c not followed by a letter is a backslash and a "c";
// - "[" inside a class is an ordinary character (PCRE2 would start a POSIX class).
// Everything else is copied: \d \w \b \f \n \r \t \xhh \uhhhh, back-references,
// quantifiers, groups and classes mean the same in both.
std::u16string pcre2_pattern_from_ecmascript(std::u16string_view pattern);

}  // namespace regex_detail
