/*
 * Searches, cuts and rewrites GBK texts by whole characters. Walks go forward from a known
 * character boundary, because a byte seen alone does not tell whether it starts a character or
 * ends one; even the search for a last occurrence runs from the front.
 */
#include "common/text/text_primitives.h"

#include "common/text/gbk_characters.h"

std::size_t find_last_text(std::string_view text, std::string_view what, std::size_t limit, bool ignore_case)
{
    const std::size_t end = limit < text.size() ? limit : text.size();
    // Also keeps the unsigned subtraction below from wrapping around.
    if (what.size() > end) return text_npos;
    const std::size_t last_start = end - what.size();
    std::size_t found = text_npos;
    for (std::size_t i = 0; i <= last_start; i += gbk_character_length(text, i)) {
        // Later hits overwrite earlier ones. For "bc" in "abcabc" with limit 5, last_start is 3,
        // so the hit at 1 stands and the one at 4 is not tried.
        if (text_matches_at(text, i, what, ignore_case)) found = i;
    }
    return found;
}

std::string text_after(std::string_view text, std::string_view marker, std::int32_t position, bool ignore_case)
{
    std::size_t found = text_npos;
    if (position < 0) {
        // Searched forward from the 1-based byte position |position|, i.e. -1 is the start.
        const std::int64_t from = -static_cast<std::int64_t>(position) - 1;
        // `from` is 64 bits wide so that the lowest 32-bit position can be negated without
        // overflow.
        if (static_cast<std::uint64_t>(from) > text.size()) return {};
        found = find_text(text, marker, gbk_boundary_at_or_after(text, static_cast<std::size_t>(from)), ignore_case);
    } else {
        // The last occurrence wholly within the first (length - position) bytes.
        if (static_cast<std::size_t>(position) > text.size()) return {};
        // With marker "=" in "a=b=c", position 0 gives "c"; position 2 limits the search to "a=b"
        // and gives "b=c".
        found = find_last_text(text, marker, text.size() - static_cast<std::size_t>(position), ignore_case);
    }
    if (found == text_npos) return {};
    return std::string(text.substr(found + marker.size()));
}

bool contains_text(std::string_view text, std::string_view what, bool ignore_case)
{
    return find_text(text, what, 0, ignore_case) != text_npos;
}

std::string trim_spaces(std::string_view text)
{
    // One walk over whole characters: a 0xA1 0xA1 pair counts as a space only when it
    // starts on a character boundary.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const bool is_space = text[i] == ' ' || is_full_width_space(text, i);
        const std::size_t length = is_space && text[i] == ' ' ? 1 : 2;
        const std::size_t step = is_space ? length : gbk_character_length(text, i);
        if (!is_space) {
            if (begin == text.size()) begin = i;
            // Spaces inside the text survive because only a later non-space moves `end`. The clamp
            // covers a two-byte character cut off at the end.
            end = i + step < text.size() ? i + step : text.size();
        }
        i += step;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to, bool ignore_case)
{
    // An empty `from` has no length to move `start` forward by, so the loop might not end.
    if (from.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = find_text(text, from, start, ignore_case);
        if (at == text_npos) break;
        result.append(text.substr(start, at - start));
        result.append(to);
        // Continues behind the match in the original text, so inserted text is not searched again:
        // "aa" to "b" turns "aaa" into "ba".
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string expand_quote_markers(std::string_view text) { return replace_all(text, "#引号", "\""); }
