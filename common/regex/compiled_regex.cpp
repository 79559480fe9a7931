#include "common/regex/compiled_regex.h"

#include <algorithm>
#include <cstdint>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "common/regex/ecmascript_pattern.h"

namespace regex_detail {
namespace {

template <auto free_handle>
struct Pcre2Free {
    template <typename Handle>
    void operator()(Handle* handle) const
    {
        free_handle(handle);
    }
};

using CompileContextHandle = std::unique_ptr<pcre2_compile_context, Pcre2Free<pcre2_compile_context_free>>;
using CodeHandle = std::unique_ptr<pcre2_code, Pcre2Free<pcre2_code_free>>;
using MatchContextHandle = std::unique_ptr<pcre2_match_context, Pcre2Free<pcre2_match_context_free>>;
using MatchDataHandle = std::unique_ptr<pcre2_match_data, Pcre2Free<pcre2_match_data_free>>;

// The options that make PCRE2 read the ECMAScript grammar (together with the
// escape rewriting of ecmascript_pattern.cpp).
constexpr std::uint32_t dialect_options =
    // Caseless matching folds all of Unicode, not ASCII only (full-width and Greek
    // letters included). UTF-16 mode takes a surrogate pair as one character; GBK
    // texts hold no surrogates, so every character stays one unit.
    PCRE2_UTF |
    // \d, \w and \b stay ASCII, even when a pattern starts with (*UCP).
    PCRE2_NEVER_UCP |
    // \uhhhh is a character; \u, \x not followed by four or two hex digits are the letters.
    PCRE2_ALT_BSUX |
    // A back-reference to a group that has not matched (yet) matches the empty text.
    PCRE2_MATCH_UNSET_BACKREF |
    // "[]" matches nothing and "[^]" any character.
    PCRE2_ALLOW_EMPTY_CLASS |
    // Without the multi-line option "$" matches only at the very end, not before a last line feed.
    PCRE2_DOLLAR_ENDONLY |
    // With it "^" also matches after a line feed that ends the subject: "^" finds two places in "a\n".
    PCRE2_ALT_CIRCUMFLEX;

// Bounds on one search, so that a pattern that backtracks catastrophically fails
// instead of running on. The match limit bounds the work (the JIT honours it too);
// depth and heap bound the interpreter's backtracking memory.
constexpr std::uint32_t match_limit = 10'000'000;
constexpr std::uint32_t depth_limit = 1'000'000;
constexpr std::uint32_t heap_limit_kib = 64 * 1024;

PCRE2_SPTR units_of(std::u16string_view text)
{
    static constexpr char16_t no_units[1] = {};
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? no_units : text.data());
}

bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

struct CompiledRegex::Handles {
    CodeHandle code;
    MatchContextHandle limits;
    std::uint32_t group_count = 0;
};

CompiledRegex::CompiledRegex(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

CompiledRegex::~CompiledRegex() = default;

std::unique_ptr<const CompiledRegex> CompiledRegex::compile(std::u16string_view pattern, bool ignore_case,
                                                            bool multiline)
{
    CompileContextHandle context(pcre2_compile_context_create(nullptr));
    if (!context) return nullptr;
    // Only a line feed ends a line: "." does not match it, and with the multi-line
    // option "^" and "$" match after and before it.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    std::uint32_t options = dialect_options;
    if (ignore_case) options |= PCRE2_CASELESS;
    if (multiline) options |= PCRE2_MULTILINE;

    const std::u16string translated = pcre2_pattern_from_ecmascript(pattern);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    auto handles = std::make_unique<Handles>();
    handles->code.reset(
        pcre2_compile(units_of(translated), translated.size(), options, &error_code, &error_offset, context.get()));
    if (!handles->code) return nullptr;
    // Without a JIT (or when it declines the pattern) the interpreter runs it.
    pcre2_jit_compile(handles->code.get(), PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(handles->code.get(), PCRE2_INFO_CAPTURECOUNT, &handles->group_count);

    handles->limits.reset(pcre2_match_context_create(nullptr));
    if (!handles->limits) return nullptr;
    pcre2_set_match_limit(handles->limits.get(), match_limit);
    pcre2_set_depth_limit(handles->limits.get(), depth_limit);
    pcre2_set_heap_limit(handles->limits.get(), heap_limit_kib);
    return std::unique_ptr<const CompiledRegex>(new CompiledRegex(std::move(handles)));
}

std::optional<std::vector<RegexMatch>> CompiledRegex::find_matches(std::u16string_view subject, bool global) const
{
    MatchDataHandle data(pcre2_match_data_create_from_pattern(handles_->code.get(), nullptr));
    if (!data) return std::nullopt;
    const PCRE2_SPTR units = units_of(subject);
    std::vector<RegexMatch> matches;
    // The first call checks that the subject is valid UTF-16; the later ones, on the
    // same subject, need not check it again.
    std::uint32_t options = 0;
    std::size_t from = 0;
    while (from <= subject.size()) {
        int result =
            pcre2_match(handles_->code.get(), units, subject.size(), from, options, data.get(), handles_->limits.get());
        // The JIT's stack is small; the interpreter keeps its backtracking on the
        // heap (within the limits) and finishes what the JIT could not.
        if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
            result = pcre2_match(handles_->code.get(), units, subject.size(), from, options | PCRE2_NO_JIT, data.get(),
                                 handles_->limits.get());
        }
        if (result == PCRE2_ERROR_NOMATCH) break;
        if (result <= 0) return std::nullopt;
        options |= PCRE2_NO_UTF_CHECK;

        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
        RegexMatch match;
        match.whole = {offsets[0], offsets[1]};
        match.groups.resize(handles_->group_count);
        for (std::uint32_t group = 1; group <= handles_->group_count; ++group) {
            if (group < static_cast<std::uint32_t>(result) && offsets[2 * group] != PCRE2_UNSET) {
                match.groups[group - 1] = UnitSpan{offsets[2 * group], offsets[2 * group + 1]};
            }
        }
        matches.push_back(std::move(match));
        if (!global) break;

        // As in ECMAScript, the next search starts where this match ended, or one
        // character further after an empty match (no second try at the same place).
        const UnitSpan& whole = matches.back().whole;
        std::size_t next = whole.end > whole.start ? whole.end : whole.end + 1;
        if (next < subject.size() && is_low_surrogate(subject[next])) ++next;
        from = std::max(next, from + 1);
    }
    return matches;
}

}  // namespace regex_detail
