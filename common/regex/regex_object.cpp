/*
 * Converts pattern and subject from GBK to UTF-16, runs the compiled expression and keeps pattern,
 * subject and matches together in one LatestSearch, which the reading methods consult. search()
 * puts a new LatestSearch in place instead of editing the old one, so a copy made earlier keeps
 * its own results. Match spans count UTF-16 units while callers get byte offsets, so the GBK
 * subject is kept beside it to translate between the two. A null latest_ means there is no search
 * to read, and a LatestSearch without matches means one that failed.
 */
#include "common/regex/regex_object.h"

#include <vector>

#include "common/regex/compiled_regex.h"
#include "common/regex/ecmascript_replacement.h"
#include "common/text/gbk_characters.h"
#include "common/text/text_primitives.h"
#include "platform/codepage/codepage.h"

namespace regex_detail {

// What a search leaves behind. Copies share it, and nothing changes it once made.
struct LatestSearch {
    std::u16string pattern;  // after the quote marker
    std::u16string subject;
    std::optional<std::vector<RegexMatch>> matches;  // std::nullopt when the search failed
};

}  // namespace regex_detail

using regex_detail::LatestSearch;
using regex_detail::RegexMatch;
using regex_detail::UnitSpan;

namespace {

// A text that does not convert becomes empty, and from here on it looks the same as an empty text.
std::u16string units_of_text(std::string_view text)
{
    return codepage_to_utf16(text, codepage_gbk).value_or(std::u16string());
}

std::string text_of_units(std::u16string_view units)
{
    return utf16_to_codepage(units, codepage_gbk).value_or(std::string());
}

// The span must come from this same search: its offsets index search.subject, and `end` is one
// past the last unit.
std::string span_text(const LatestSearch& search, const UnitSpan& span)
{
    return text_of_units(std::u16string_view(search.subject).substr(span.start, span.end - span.start));
}

// The result points into the shared vector, so it is valid only while something still holds that
// search.
const RegexMatch* match_at(const std::shared_ptr<const LatestSearch>& search, int match_number)
{
    // Zero must be refused here: it would pass the upper bound test below and index the element
    // before the first.
    if (!search || !search->matches || match_number < 1) return nullptr;
    const std::vector<RegexMatch>& matches = *search->matches;
    if (static_cast<std::size_t>(match_number) > matches.size()) return nullptr;
    return &matches[match_number - 1];
}

// Runs an operation so that nothing it throws (allocation failures)
// leaves it: the empty value is returned instead.
template <typename T, typename Body>
T guarded(T fallback, Body&& body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
// Moving empties the source's latest_, so the source then answers as it would before a first
// search.
RegexObject::RegexObject(RegexObject&& other) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&& other) noexcept = default;

RegexObject RegexObject::copy() const
{
    RegexObject twin;
    twin.latest_ = latest_;
    // byte_position searches this text, so without it the twin would report -2 for matches that
    // are not empty.
    twin.subject_ = subject_;
    return twin;
}

bool RegexObject::search(std::string_view pattern, std::string_view subject, const RegexSearchOptions& options)
{
    // Clearing comes before the guarded work, so if that throws, the old matches do not remain as
    // the answer to the new search.
    latest_.reset();
    subject_.clear();
    return guarded(false, [&] {
        auto latest = std::make_shared<LatestSearch>();
        latest->pattern = options.quote_marker.value_or(false) ? units_of_text(expand_quote_markers(pattern))
                                                               : units_of_text(pattern);
        latest->subject = units_of_text(subject);
        subject_ = subject;
        // The option says the opposite of what the engine takes: unset gives false, hence
        // ignore_case is true.
        const bool ignore_case = !options.case_sensitive.value_or(false);
        const auto regex =
            regex_detail::CompiledRegex::compile(latest->pattern, ignore_case, options.multiline.value_or(true));
        // A pattern that does not compile leaves `matches` at std::nullopt, while a search that
        // finds nothing stores an empty vector; the return value rests on that difference.
        if (regex) latest->matches = regex->find_matches(latest->subject, options.global.value_or(true));
        // Assigned even when compiling failed, so that pattern() can still give the text back.
        latest_ = std::move(latest);
        return latest_->matches.has_value();
    });
}

std::string RegexObject::pattern() const
{
    return guarded(std::string(), [&] { return latest_ ? text_of_units(latest_->pattern) : std::string(); });
}

std::string RegexObject::replace(std::string_view replacement) const
{
    return guarded(std::string(), [&] {
        if (!latest_ || !latest_->matches) return std::string();
        return text_of_units(
            regex_detail::replace_matches(latest_->subject, *latest_->matches, units_of_text(replacement)));
    });
}

int RegexObject::match_count() const
{
    return latest_ && latest_->matches ? static_cast<int>(latest_->matches->size()) : 0;
}

std::string RegexObject::match_text(int match_number, int* position, bool want_position) const
{
    return guarded(std::string(), [&] {
        const RegexMatch* match = match_at(latest_, match_number);
        if (!match) return std::string();
        std::string text = span_text(*latest_, match->whole);
        // Written only once a match is found: for a number out of range the caller's value stays
        // as it was.
        if (want_position && position) *position = byte_position(text, match->whole.start);
        return text;
    });
}

std::string RegexObject::submatch_text(int match_number, int group_number, int* position, bool want_position) const
{
    return guarded(std::string(), [&] {
        const RegexMatch* match = match_at(latest_, match_number);
        if (!match || group_number < 1 || static_cast<std::size_t>(group_number) > match->groups.size()) {
            return std::string();
        }
        const std::optional<UnitSpan>& group = match->groups[group_number - 1];
        std::string text = group ? span_text(*latest_, *group) : std::string();
        if (want_position && position) *position = byte_position(text, match->whole.start);
        return text;
    });
}

int RegexObject::submatch_count() const
{
    const RegexMatch* first = match_at(latest_, 1);
    return first ? static_cast<int>(first->groups.size()) : 0;
}

int RegexObject::byte_position(std::string_view found, std::size_t character_index) const
{
    // A double-byte character counts one in the character index and two in the
    // bytes, so the byte offset equal to the index lies at or before the match.
    // The search starts at the first whole character from there.
    const std::size_t from = gbk_boundary_at_or_after(subject_, character_index);
    // In a subject of one two-byte character followed by "a", the "a" has index 1 but byte offset
    // 2: the boundary at or after 1 is 2, and the search finds it there.
    const std::size_t at = find_text(subject_, found, from);
    return at == text_npos ? -2 : static_cast<int>(at);
}
