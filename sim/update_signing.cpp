#include "sim/update_signing.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/base/base64.h"

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool sign_update_statement(const UpdateStatement& statement, UpdateSignature& result, std::string& error)
{
    const std::string bytes = update_statement_text(statement);
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    Bytes public_key(32);
    size_t public_length = public_key.size();
    Bytes signature(64);
    size_t signature_length = signature.size();
    if (!key || !context || EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &public_length) != 1 ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &signature_length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        error = "cannot sign the update statement (OpenSSL Ed25519)";
        return false;
    }
    public_key.resize(public_length);
    signature.resize(signature_length);
    result.public_key = base64_encode(public_key);
    result.statement = base64_encode(bytes);
    result.signature = base64_encode(signature);
    return true;
}
