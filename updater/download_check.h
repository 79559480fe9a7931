#pragma once
// Checks of a downloaded program before it is put in place: its SHA-256 as the
// app-init answer states it, and an Ed25519 signature over its bytes when the
// updater has been given a public key to trust.

#include <string>
#include <string_view>

#include "platform/base/bytes.h"

struct DownloadExpectations {
    std::string sha256;      // data.sha256: hex digest; empty: not checked
    std::string signature;   // data.signature: base64 signature over the file's bytes
    std::string public_key;  // the update_public_key setting; empty: no signature required
};

// True when the file at `path` (a file-system path) can be read and meets every
// given expectation: its digest equals `sha256` (either letter case), and with a
// public key given, `signature` is present and valid for that key. A public key
// that is not base64 of 32 bytes is a failure, not a reason to skip the check.
bool download_is_trusted(const std::string& path, const DownloadExpectations& expected);

// Lower-case hex SHA-256 of the file; empty when it cannot be read.
std::string file_sha256_hex(const std::string& path);

bool ed25519_signature_valid(const Bytes& message, std::string_view signature_base64,
                             std::string_view public_key_base64);
