// <windows.h> first: the other system headers build on its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "platform/crypto/sha256.h"

// BCrypt with the system's provider; the hash object lives in memory the
// provider allocates itself.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;

    State()
    {
        failed = !BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
                 !BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    }
    ~State()
    {
        if (hash) ::BCryptDestroyHash(hash);
        if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t length)
{
    // BCrypt takes at most a 32-bit count at a time.
    constexpr std::size_t largest_piece = 1u << 30;
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (length > 0 && !state_->failed) {
        const std::size_t piece = std::min(length, largest_piece);
        state_->failed = !BCRYPT_SUCCESS(::BCryptHashData(state_->hash, bytes, static_cast<ULONG>(piece), 0));
        bytes += piece;
        length -= piece;
    }
}

std::optional<Sha256Digest> Sha256::finish()
{
    Sha256Digest digest{};
    if (state_->failed ||
        !BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        state_->failed = true;
        return std::nullopt;
    }
    // A finished hash object takes nothing more.
    state_->failed = true;
    return digest;
}
