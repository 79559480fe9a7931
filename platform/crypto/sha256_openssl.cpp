/*
 * Computes SHA-256 through an OpenSSL digest context. The constructor starts the digest, update
 * feeds it and finish ends it. A single failed flag links these steps: once set, later updates do
 * nothing and finish returns std::nullopt.
 */
#include <openssl/evp.h>

#include "platform/crypto/sha256.h"

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context{EVP_MD_CTX_new()};
    // Must stay declared after context, because members are initialised in that order and this one
    // uses it.
    bool failed = !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t length)
{
    if (state_->failed) return;
    state_->failed = EVP_DigestUpdate(state_->context.get(), data, length) != 1;
}

std::optional<Sha256Digest> Sha256::finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (state_->failed || EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 ||
        length != digest.size()) {
        state_->failed = true;
        return std::nullopt;
    }
    // The context is spent; a second finish must not read it again.
    state_->failed = true;
    return digest;
}
