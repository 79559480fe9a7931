#pragma once
// Checking an Ed25519 signature (the pure scheme: the message itself is
// signed, not a digest of it).

#include <cstddef>
#include <cstdint>
#include <span>

// True only when `signature` is 64 bytes, `public_key` is 32 bytes and the
// signature is valid for `message` under that key.
bool ed25519_verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> public_key);
