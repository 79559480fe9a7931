#pragma once
// RegexObject: runs one regular expression over one subject text and keeps the
// matches, to read their texts and groups or to have them replaced. Patterns,
// subjects and results are GBK texts. Matching runs on the texts' UTF-16 form,
// so a character counts one wherever the engine counts.
//
// Pattern grammar: ECMAScript's (third edition), with these options:
// - case_sensitive (default false): caseless matching folds Unicode letters, not ASCII only;
// - multiline (default true): "^" and "$" also match after and before a line feed;
//   without it "$" matches only at the very end;
// - global (default true): every match, else only the first;
// - quote_marker (default false): each "#引号" in the pattern stands for a double quote.
// "." matches any character but a line feed. After an empty match the search goes
// on one character further, so "a*?" finds only empty matches.
//
// Where this differs from ECMAScript:
// - only the line feed ends a line: CR, U+2028 and U+2029 are ordinary characters
//   for ".", "^" and "$";
// - caseless matching uses Unicode case folding, not ECMAScript's upper-casing; they
//   differ only on characters that GBK lacks, reached through \u escapes: "\u212A"
//   (the Kelvin sign) matches "k", "\u0131" (dotless i) does not match "i";
// - a group inside a repeated group keeps what it matched in an earlier round,
//   where ECMAScript clears it at the start of every round: "(?:(a)|b)+" over "ab"
//   gives group 1 "a" (ECMAScript: nothing, the empty text here);
// - syntax that ECMAScript rejects is accepted where PCRE2 gives it a meaning:
//   look-behind, named, atomic and conditional groups, possessive quantifiers,
//   inline options such as "(?i)", start-of-pattern items such as "(*CR)", and
//   decimal escapes beyond the number of groups (read as octal, "\12" is a line feed);
// - \uD800 to \uDFFF (halves of surrogate pairs) do not compile; no GBK text holds them;
// - a repeat bound above 65535 compiles only on an item that matches one character
//   (a character, a class, ".", an escape such as \d), where it is split into
//   repeats PCRE2 can count (it counts to 65535). "(ab){1,100000}" does not
//   compile: PCRE2 compiles a repeated group as that many copies of itself, far
//   beyond its size limit at such counts, and no shorter rewrite keeps what the
//   group's inner groups capture and the order in which its choices are tried.
//   Nor do a bound from 4,294,967,295 on, or a
//   difference between the two bounds above about 16 million (the split nests
//   one group per 65535, and PCRE2 nests at most 250);
// - a search whose backtracking goes beyond the limits (10,000,000 steps, 64 MiB)
//   fails (false, no matches) instead of running on.
//
// No operation throws; a failure gives false, 0 or the empty text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct RegexSearchOptions {
    std::optional<bool> case_sensitive{};  // default false
    std::optional<bool> multiline{};       // default true
    std::optional<bool> global{};          // default true
    std::optional<bool> quote_marker{};    // default false
};

namespace regex_detail {
struct LatestSearch;
}

class RegexObject {
public:
    RegexObject();
    // destroy: releases this object's share of the latest search.
    ~RegexObject();
    RegexObject(RegexObject&& other) noexcept;
    RegexObject& operator=(RegexObject&& other) noexcept;
    // Copies share the latest search, so only copy() makes them, on purpose.
    RegexObject(const RegexObject&) = delete;
    RegexObject& operator=(const RegexObject&) = delete;

    // A second object that shares this one's latest search (pattern and matches)
    // and holds a copy of its subject. A later search of either leaves the other as it was.
    RegexObject copy() const;

    // Compiles `pattern`, runs it over `subject` and keeps the matches. True when
    // the search ran, also when it found nothing; false when the pattern does not
    // compile or the matching fails, and then there are no matches.
    bool search(std::string_view pattern, std::string_view subject, const RegexSearchOptions& options = {});

    // The latest search's pattern (after the quote marker), also when it did not
    // compile; the empty text before the first search.
    std::string pattern() const;
    // The latest subject with the latest matches replaced by `replacement`, in
    // which "$1".."$99" name groups, "$&" is the match, "$`" and "$'" the texts
    // before and after it, "$$" a "$". Empty before a search and after a failed one.
    std::string replace(std::string_view replacement) const;

    int match_count() const;
    // Match `match_number` (from 1); empty when out of range. With `want_position`
    // *position gets the match's byte offset: its text is searched for in the
    // subject from the byte offset equal to its character index, which lies at or
    // before it (-2 when it is not found).
    std::string match_text(int match_number, int* position = nullptr, bool want_position = false) const;
    // Group `group_number` (from 1) of match `match_number`; empty when either is
    // out of range or the group took part in no match. The position is found as
    // for match_text, searching from the match's character index.
    std::string submatch_text(int match_number, int group_number, int* position = nullptr,
                              bool want_position = false) const;
    // The number of groups of the first match (0 when there is no match).
    int submatch_count() const;

private:
    std::shared_ptr<const regex_detail::LatestSearch> latest_;
    std::string subject_;

    int byte_position(std::string_view found, std::size_t character_index) const;
};
