#pragma once
// The signed update statement (common/install/update_statement.h) held
// against the download and the app-init answer: with a public key to trust,
// only a build the publisher vouched for under this name, this version and
// these bytes is installed, and never one older than the updater itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct StatementExpectations {
    std::string statement;   // data.statement: base64 of the statement's bytes
    std::string signature;   // data.statement_signature: base64 Ed25519 signature over those bytes
    std::string public_key;  // update_public_key: base64 of the 32-byte key
    std::string name;        // the stem the update is saved under, UTF-8
    std::string version;     // data.version of the app-init answer
};

// True when the statement is signed by the key and names `expected.name`,
// carries `expected.version`, which is not lower than this release's, and
// gives `length` and `sha256` (lower-case hex) of the downloaded file. A
// failure is noted as the refusal's reason (updater/refusal_note.h).
bool statement_vouches_for(const StatementExpectations& expected, std::uint64_t length, std::string_view sha256);

// True when `signature_base64` is a valid Ed25519 signature over the message
// by the 32-byte key `public_key_base64`.
bool ed25519_signature_valid(const char* message, std::size_t length, std::string_view signature_base64,
                             std::string_view public_key_base64);
