/*
 * Shifts the case of ASCII letters in GBK texts through one walk over whole characters, and
 * measures ASCII runs a word at a time.
 */
#include "platform/base/ascii.h"

#include <cstdint>
#include <cstring>

#include "platform/base/gbk_bytes.h"

namespace {

std::string convert_ascii_case(std::string_view text, char first, char last, int shift)
{
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); i += gbk_character_length(result, i)) {
        // A lead byte never falls within the letter range, whether char is signed or not.
        if (result[i] >= first && result[i] <= last) result[i] = static_cast<char>(result[i] + shift);
    }
    return result;
}

}  // namespace

std::string to_lower_ascii(std::string_view text) { return convert_ascii_case(text, 'A', 'Z', 'a' - 'A'); }

std::string to_upper_ascii(std::string_view text) { return convert_ascii_case(text, 'a', 'z', 'A' - 'a'); }

std::size_t ascii_run_length(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // Byte order is irrelevant here; the byte loop below finds the exact end, also for tails
        // under eight bytes.
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i - from;
}
