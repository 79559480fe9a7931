#include "common/text/text_primitives.h"

#include "common/text/gbk_characters.h"

namespace {

char fold_ascii(char byte) { return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte; }

// True when `what` occurs at `at` of `text`. With `ignore_case` only ASCII letters fold;
// a double-byte character (lead and trail byte) must be equal exactly, so a trail byte
// that happens to be an ASCII letter never folds.
bool matches_at(std::string_view text, std::size_t at, std::string_view what, bool ignore_case)
{
    if (what.size() > text.size() - at) return false;
    if (!ignore_case) return text.compare(at, what.size(), what) == 0;
    for (std::size_t j = 0; j < what.size(); ++j) {
        const char expected = what[j];
        const char actual = text[at + j];
        if (is_double_byte_lead(expected)) {
            if (actual != expected) return false;
            if (j + 1 < what.size()) {
                ++j;
                if (text[at + j] != what[j]) return false;
            }
        } else if (fold_ascii(actual) != fold_ascii(expected)) {
            return false;
        }
    }
    return true;
}

std::string convert_ascii_case(std::string_view text, char first, char last, int shift)
{
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); i += gbk_character_length(result, i)) {
        if (result[i] >= first && result[i] <= last) result[i] = static_cast<char>(result[i] + shift);
    }
    return result;
}

}  // namespace

std::size_t find_text(std::string_view text, std::string_view what, std::size_t from, bool ignore_case)
{
    if (from > text.size()) return text_npos;
    if (what.empty()) return from;
    if (what.size() > text.size()) return text_npos;
    const std::size_t last_start = text.size() - what.size();
    for (std::size_t i = from; i <= last_start; i += gbk_character_length(text, i)) {
        if (matches_at(text, i, what, ignore_case)) return i;
    }
    return text_npos;
}

std::size_t find_last_text(std::string_view text, std::string_view what, std::size_t limit, bool ignore_case)
{
    const std::size_t end = limit < text.size() ? limit : text.size();
    if (what.size() > end) return text_npos;
    const std::size_t last_start = end - what.size();
    std::size_t found = text_npos;
    for (std::size_t i = 0; i <= last_start; i += gbk_character_length(text, i)) {
        if (matches_at(text, i, what, ignore_case)) found = i;
    }
    return found;
}

bool contains_text(std::string_view text, std::string_view what, bool ignore_case)
{
    return find_text(text, what, 0, ignore_case) != text_npos;
}

bool starts_with_text(std::string_view text, std::string_view prefix, bool ignore_case)
{
    return matches_at(text, 0, prefix, ignore_case);
}

std::string to_lower_ascii(std::string_view text) { return convert_ascii_case(text, 'A', 'Z', 'a' - 'A'); }

std::string to_upper_ascii(std::string_view text) { return convert_ascii_case(text, 'a', 'z', 'A' - 'a'); }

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
            end = i + step < text.size() ? i + step : text.size();
        }
        i += step;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> split_text(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = find_text(text, separator, start);
        if (at == text_npos) {
            if (start < text.size()) pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to, bool ignore_case)
{
    if (from.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = find_text(text, from, start, ignore_case);
        if (at == text_npos) break;
        result.append(text.substr(start, at - start));
        result.append(to);
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}
