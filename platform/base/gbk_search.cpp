/*
 * Searches GBK text in layers: split_text asks find_text for the next separator, and find_text
 * tries text_matches_at at one character start after another. Positions are byte offsets
 * throughout.
 */
#include "platform/base/gbk_search.h"

#include "platform/base/ascii.h"
#include "platform/base/gbk_bytes.h"

bool text_matches_at(std::string_view text, std::size_t at, std::string_view what, bool ignore_case)
{
    // Subtracting avoids an overflowing sum, but relies on `at` <= text.size(); a larger `at`
    // would wrap.
    if (what.size() > text.size() - at) return false;
    if (!ignore_case) return text.compare(at, what.size(), what) == 0;
    for (std::size_t j = 0; j < what.size(); ++j) {
        const char expected = what[j];
        const char actual = text[at + j];
        if (is_double_byte_lead(expected)) {
            // The trail byte may be an ASCII letter: it never folds.
            if (actual != expected) return false;
            // A lead byte that ends `what` has no trail byte to compare, so it matches alone.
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

std::size_t find_text(std::string_view text, std::string_view what, std::size_t from, bool ignore_case)
{
    if (from > text.size()) return text_npos;
    if (what.empty()) return from;
    if (what.size() > text.size()) return text_npos;
    const std::size_t last_start = text.size() - what.size();
    // Seeking "A" in the bytes 0x81 0x41 0x41 gives 2: the step from 0 passes over the trail byte
    // at 1.
    for (std::size_t i = from; i <= last_start; i += gbk_character_length(text, i)) {
        if (text_matches_at(text, i, what, ignore_case)) return i;
    }
    return text_npos;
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
        // Adjacent separators give an empty piece: "a,,b" cut at "," yields "a", "" and "b".
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}
