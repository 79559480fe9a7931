#include "sim/update_signing.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string base64(const unsigned char* bytes, size_t size)
{
    std::string text(4 * ((size + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

bool sign_update_file(const std::string& bytes, UpdateSignature& result, std::string& error)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    unsigned char public_key[32];
    size_t public_length = sizeof public_key;
    std::vector<unsigned char> signature(64);
    size_t signature_length = signature.size();
    if (!key || !context || EVP_PKEY_get_raw_public_key(key.get(), public_key, &public_length) != 1 ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &signature_length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        error = "cannot sign the update file (OpenSSL Ed25519)";
        return false;
    }
    result.public_key = base64(public_key, public_length);
    result.signature = base64(signature.data(), signature_length);
    return true;
}
