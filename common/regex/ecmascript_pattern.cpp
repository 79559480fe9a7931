#include "common/regex/ecmascript_pattern.h"

#include <optional>
#include <vector>

#include "common/regex/large_repeat.h"

namespace regex_detail {
namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

constexpr char32_t last_code_point = 0x10FFFF;

// ECMAScript's WhiteSpace and LineTerminator: tab, line feed, vertical tab, form
// feed, carriage return, the Unicode space separators (Zs), U+2028 and U+2029.
constexpr CodePointRange white_space[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

std::vector<CodePointRange> complement_of_white_space()
{
    std::vector<CodePointRange> gaps;
    char32_t next = 0;
    for (const CodePointRange& range : white_space) {
        if (range.first > next) gaps.push_back({next, range.first - 1});
        next = range.last + 1;
    }
    gaps.push_back({next, last_code_point});
    return gaps;
}

// One code point as a class member. \uhhhh is read the same inside and outside a
// class; a code point beyond the BMP goes in as its surrogate pair, which UTF
// mode reads as one character.
void append_code_point(std::u16string& out, char32_t code_point)
{
    if (code_point > 0xFFFF) {
        const char32_t offset = code_point - 0x10000;
        out += static_cast<char16_t>(0xD800 + (offset >> 10));
        out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        return;
    }
    static constexpr char16_t hex_digits[] = u"0123456789ABCDEF";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(code_point >> shift) & 0xF];
}

template <typename Ranges>
void append_ranges(std::u16string& out, const Ranges& ranges)
{
    for (const CodePointRange& range : ranges) {
        append_code_point(out, range.first);
        if (range.last != range.first) {
            out += u'-';
            append_code_point(out, range.last);
        }
    }
}

// \s or \S: a class of its own outside a class, its members inside one.
void append_white_space_escape(std::u16string& out, bool negated, bool in_class)
{
    if (in_class) {
        if (negated) {
            append_ranges(out, complement_of_white_space());
        } else {
            append_ranges(out, white_space);
        }
        return;
    }
    out += negated ? u"[^" : u"[";
    append_ranges(out, white_space);
    out += u']';
}

bool is_ascii_letter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// Writes the escape whose letter is at `at` (just after the backslash) and
// returns the index of the last unit it used.
std::size_t append_escape(std::u16string& out, std::u16string_view pattern, std::size_t at, bool in_class)
{
    const char16_t letter = pattern[at];
    switch (letter) {
    case u's':
    case u'S': append_white_space_escape(out, letter == u'S', in_class); return at;
    case u'v': out += u"\\u000B"; return at;
    case u'B': out += in_class ? u"B" : u"\\B"; return at;
    case u'c':
        if (at + 1 < pattern.size() && is_ascii_letter(pattern[at + 1])) {
            out += u"\\c";
            out += pattern[at + 1];
            return at + 1;
        }
        out += u"\\\\c";
        return at;
    case u'b':  // word boundary, or backspace inside a class, in both grammars
    case u'd':
    case u'D':
    case u'w':
    case u'W':
    case u'f':
    case u'n':
    case u'r':
    case u't':
    case u'x':  // with PCRE2_ALT_BSUX: two hex digits, else a plain "x"
    case u'u':  // with PCRE2_ALT_BSUX: four hex digits, else a plain "u"
        out += u'\\';
        out += letter;
        return at;
    default: break;
    }
    if (is_ascii_letter(letter)) {
        out += letter;  // an identity escape
    } else {
        // Digits keep their back-reference and octal meaning; any other character
        // after a backslash is literal in both grammars.
        out += u'\\';
        out += letter;
    }
    return at;
}

struct Repeat {
    std::uint64_t least = 0;
    std::optional<std::uint64_t> most;  // std::nullopt: no upper bound
    std::size_t last = 0;               // index of the closing "}" (or of the "?" or "+" after it)
    RepeatKind kind = RepeatKind::greedy;
};

// Bounds beyond this are left to PCRE2, which refuses them; ECMAScript takes any.
constexpr std::uint64_t largest_rewritten_bound = 0xFFFF'FFFF;

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Reads the decimal number at `at`; std::nullopt when there is none or it is too large.
std::optional<std::uint64_t> read_bound(std::u16string_view pattern, std::size_t& at)
{
    if (at >= pattern.size() || !is_digit(pattern[at])) return std::nullopt;
    std::uint64_t value = 0;
    bool too_large = false;
    for (; at < pattern.size() && is_digit(pattern[at]); ++at) {
        value = value * 10 + (pattern[at] - u'0');
        if (value > largest_rewritten_bound) {
            too_large = true;
            value = 0;
        }
    }
    if (too_large) return std::nullopt;
    return value;
}

// "{n}", "{n,}" or "{n,m}" at `at`, with bounds up to largest_rewritten_bound, in order;
// std::nullopt for anything else (a "{" that starts no repeat is a character in both grammars).
std::optional<Repeat> read_repeat(std::u16string_view pattern, std::size_t at)
{
    Repeat repeat;
    std::size_t next = at + 1;
    const std::optional<std::uint64_t> least = read_bound(pattern, next);
    if (!least || next >= pattern.size()) return std::nullopt;
    repeat.least = *least;
    repeat.most = least;
    if (pattern[next] == u',') {
        ++next;
        repeat.most = std::nullopt;
        if (next < pattern.size() && is_digit(pattern[next])) {
            repeat.most = read_bound(pattern, next);
            if (!repeat.most || *repeat.most < repeat.least) return std::nullopt;
        }
    }
    if (next >= pattern.size() || pattern[next] != u'}') return std::nullopt;
    repeat.last = next;
    if (next + 1 < pattern.size() && (pattern[next + 1] == u'?' || pattern[next + 1] == u'+')) {
        repeat.kind = pattern[next + 1] == u'?' ? RepeatKind::lazy : RepeatKind::possessive;
        repeat.last = next + 1;
    }
    return repeat;
}

bool beyond_pcre2(const Repeat& repeat)
{
    return repeat.least > largest_pcre2_repeat || (repeat.most && *repeat.most > largest_pcre2_repeat);
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string pcre2_pattern_from_ecmascript(std::u16string_view pattern)
{
    std::u16string out;
    out.reserve(pattern.size() + 16);
    bool in_class = false;
    // Where the output of the last item that matches one character in one way
    // starts, while a repeat may still follow it; no_item otherwise. (A plain
    // index: GCC's mingw build warns of an optional here that it cannot follow.)
    constexpr std::size_t no_item = std::u16string::npos;
    std::size_t one_character_item = no_item;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char16_t unit = pattern[at];
        if (in_class) {
            if (unit == u'\\' && at + 1 < pattern.size()) {
                at = append_escape(out, pattern, at + 1, in_class);
            } else if (unit == u'[') {
                out += u"\\[";
            } else {
                // With PCRE2_ALLOW_EMPTY_CLASS a "]" right after "[" or "[^" closes
                // the class too, as in ECMAScript ("[]" never matches, "[^]" matches anything).
                if (unit == u']') in_class = false;
                out += unit;
            }
            continue;
        }
        if (unit == u'{') {
            if (const std::optional<Repeat> repeat = read_repeat(pattern, at)) {
                if (one_character_item != no_item && beyond_pcre2(*repeat)) {
                    const std::u16string item = out.substr(one_character_item);
                    out.resize(one_character_item);
                    out += one_character_repeat(item, repeat->least, repeat->most, repeat->kind);
                } else {
                    out += pattern.substr(at, repeat->last + 1 - at);
                }
                at = repeat->last;
                one_character_item = no_item;
                continue;
            }
        }
        const std::size_t item_start = out.size();
        if (unit == u'\\' && at + 1 < pattern.size()) {
            const std::size_t letter_at = at + 1;
            const char16_t letter = pattern[letter_at];
            at = append_escape(out, pattern, letter_at, in_class);
            if (letter == u'b' || letter == u'B' || is_digit(letter)) {
                one_character_item = no_item;  // an assertion or a back-reference
            } else if (letter == u'c' && at == letter_at) {
                one_character_item = out.size() - 1;  // a backslash, then the "c" that a repeat takes
            } else {
                one_character_item = item_start;
            }
            continue;
        }
        out += unit;
        switch (unit) {
        case u'[':
            in_class = true;
            one_character_item = item_start;
            if (at + 1 < pattern.size() && pattern[at + 1] == u'^') {
                out += u'^';
                ++at;
            }
            break;
        case u'(':
        case u')':
        case u'|':
        case u'^':
        case u'$':
        case u'*':
        case u'+':
        case u'?': one_character_item = no_item; break;
        default:
            // The second half of a surrogate pair belongs to the character its first half began.
            if (!(at > 0 && is_low_surrogate(unit) && is_high_surrogate(pattern[at - 1]))) {
                one_character_item = item_start;
            }
            break;
        }
    }
    return out;
}

}  // namespace regex_detail
