#pragma once
// A pattern compiled by PCRE2's 16-bit library, and the search for its matches
// the way ECMAScript steps through a subject. Positions count UTF-16 units.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regex_detail {

struct UnitSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct RegexMatch {
    UnitSpan whole;
    std::vector<std::optional<UnitSpan>> groups;  // one per group; empty: it took part in no match
};

class CompiledRegex {
public:
    // nullptr when the pattern (ECMAScript grammar) does not compile.
    static std::unique_ptr<const CompiledRegex> compile(std::u16string_view pattern, bool ignore_case, bool multiline);
    ~CompiledRegex();
    CompiledRegex(const CompiledRegex&) = delete;
    CompiledRegex& operator=(const CompiledRegex&) = delete;

    // Every match (`global`) or the first one; std::nullopt when matching fails,
    // for instance when a pattern backtracks beyond the match limits.
    std::optional<std::vector<RegexMatch>> find_matches(std::u16string_view subject, bool global) const;

private:
    struct Handles;
    explicit CompiledRegex(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace regex_detail
