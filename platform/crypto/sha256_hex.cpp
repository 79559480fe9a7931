/*
 * Writes a digest as hex text, two digits for each byte.
 */
#include "platform/crypto/sha256.h"

std::string sha256_hex(const std::optional<Sha256Digest>& digest)
{
    if (!digest) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest->size());
    for (const std::uint8_t byte : *digest) {
        // High nibble first: 0xA7 gives "a7".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
