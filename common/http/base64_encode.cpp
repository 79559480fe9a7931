/*
 * Encodes bytes as Base64 text, three bytes to four characters, with a padded last group when one
 * or two bytes remain.
 */
#include "common/http/base64_encode.h"

#include <cstddef>
#include <cstdint>

#include "platform/base/base64_alphabet.h"

std::string base64_encode(const Bytes& bytes)
{
    constexpr std::string_view alphabet = base64_alphabet;
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // "Man" is 0x4D616E, cut into 19, 22, 5, 46: "TWFu".
        const std::uint32_t group = (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - at;
    if (rest > 0) {
        // Missing bytes count as zero bits: "M" gives "TQ==", "Ma" gives "TWE=".
        std::uint32_t group = bytes[at] << 16;
        if (rest == 2) {
            group |= bytes[at + 1] << 8;
        }
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}
