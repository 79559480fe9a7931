#include "common/regex/ecmascript_replacement.h"

namespace regex_detail {
namespace {

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

void append_span(std::u16string& out, std::u16string_view subject, std::size_t start, std::size_t end)
{
    out.append(subject.substr(start, end - start));
}

void append_group(std::u16string& out, std::u16string_view subject, const RegexMatch& match, std::size_t group)
{
    if (const auto& span = match.groups[group - 1]) append_span(out, subject, span->start, span->end);
}

// Expands `replacement` for one match.
void append_expansion(std::u16string& out, std::u16string_view subject, const RegexMatch& match,
                      std::u16string_view replacement)
{
    const std::size_t group_count = match.groups.size();
    for (std::size_t at = 0; at < replacement.size(); ++at) {
        const char16_t unit = replacement[at];
        if (unit != u'$' || at + 1 == replacement.size()) {
            out += unit;
            continue;
        }
        const char16_t next = replacement[at + 1];
        if (next == u'$') {
            out += u'$';
            ++at;
        } else if (next == u'&') {
            append_span(out, subject, match.whole.start, match.whole.end);
            ++at;
        } else if (next == u'`') {
            append_span(out, subject, 0, match.whole.start);
            ++at;
        } else if (next == u'\'') {
            append_span(out, subject, match.whole.end, subject.size());
            ++at;
        } else if (is_digit(next)) {
            const std::size_t one_digit = next - u'0';
            const bool has_second = at + 2 < replacement.size() && is_digit(replacement[at + 2]);
            const std::size_t two_digits = has_second ? one_digit * 10 + (replacement[at + 2] - u'0') : 0;
            if (has_second && two_digits >= 1 && two_digits <= group_count) {
                append_group(out, subject, match, two_digits);
                at += 2;
            } else if (one_digit >= 1 && one_digit <= group_count) {
                append_group(out, subject, match, one_digit);
                ++at;
            } else {
                out += u'$';
            }
        } else {
            out += u'$';
        }
    }
}

}  // namespace

std::u16string replace_matches(std::u16string_view subject, const std::vector<RegexMatch>& matches,
                               std::u16string_view replacement)
{
    std::u16string out;
    out.reserve(subject.size());
    std::size_t copied_up_to = 0;
    for (const RegexMatch& match : matches) {
        append_span(out, subject, copied_up_to, match.whole.start);
        append_expansion(out, subject, match, replacement);
        copied_up_to = match.whole.end;
    }
    append_span(out, subject, copied_up_to, subject.size());
    return out;
}

}  // namespace regex_detail
