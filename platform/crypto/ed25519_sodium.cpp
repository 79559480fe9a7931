#include <sodium.h>

#include "platform/crypto/ed25519.h"

bool ed25519_verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> public_key)
{
    if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES) return false;
    // Picks the library's implementations once; safe to call from any thread, any number of times.
    static const bool ready = ::sodium_init() >= 0;
    if (!ready) return false;
    return ::crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) == 0;
}
