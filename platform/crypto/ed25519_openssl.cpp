/*
 * Verifies an Ed25519 signature through OpenSSL's EVP interface. The raw key bytes become an
 * EVP_PKEY, a digest context is bound to it, and one call checks the whole message. Both objects
 * are freed on every return path.
 */
#include <openssl/evp.h>

#include <memory>

#include "platform/crypto/ed25519.h"

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

}  // namespace

bool ed25519_verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> public_key)
{
    if (signature.size() != 64 || public_key.size() != 32) return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    // Ed25519 signs the message itself, in one pass: no separate digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The result is 1 for a match, 0 for a mismatch and possibly negative for an error, so only 1
    // may count.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}
