#pragma once
// The simulator's signing of its update file: an Ed25519 key made at every
// start and the update statement (common/install/update_statement.h) about the
// file, signed with it; key, statement and signature as base64 (the key as its
// raw 32 bytes), the forms the updater's `update_public_key` setting,
// `data.statement` and `data.statement_signature` take.
#include <string>

#include "common/install/update_statement.h"

struct UpdateSignature {
    std::string public_key;  // base64 of the raw 32-byte public key
    std::string statement;   // base64 of the statement's bytes
    std::string signature;   // base64 of the 64-byte signature over those bytes
};

// Makes a fresh key and signs the statement; false with a reason in error when OpenSSL fails.
bool sign_update_statement(const UpdateStatement& statement, UpdateSignature& result, std::string& error);
