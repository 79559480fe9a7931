#pragma once
// The simulator's signing of its update file: an Ed25519 key made at every
// start, the signature over the file's bytes, both as base64 (the key as its
// raw 32 bytes), the form the updater's `update_public_key` setting and
// `data.signature` take.
#include <string>

struct UpdateSignature {
    std::string public_key;  // base64 of the raw 32-byte public key
    std::string signature;   // base64 of the 64-byte signature
};

// Makes a fresh key and signs `bytes`; false with a reason in error when OpenSSL fails.
bool sign_update_file(const std::string& bytes, UpdateSignature& result, std::string& error);
