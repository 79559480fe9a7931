#pragma once
// SHA-256 over a stream of bytes: made once, fed in pieces of any size, and
// finished once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // The next `length` bytes of the stream.
    void update(const void* data, std::size_t length);
    // The digest of every byte given; std::nullopt when the platform failed at
    // any point. Nothing may be given after it.
    std::optional<Sha256Digest> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest as 64 lower-case hex digits; empty for std::nullopt.
std::string sha256_hex(const std::optional<Sha256Digest>& digest);
