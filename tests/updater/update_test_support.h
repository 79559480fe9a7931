#pragma once
// Shared pieces of the updater's tests: a scratch folder, file contents, and
// Ed25519 keys and signatures made the way a publisher would.

#include <string>
#include <vector>

#include "tests/scratch_folder.h"

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes, unsigned mode = 0644);
unsigned file_mode(const std::string& path);
// Bytes that differ from run to run and from each other, `size` of them.
std::string distinct_bytes(std::size_t size, unsigned seed);
std::string sha256_hex(const std::string& bytes);

// A build that passes the updater's trial run (trial_builds/, "passes"),
// followed by distinct bytes up to `size` in all: a program ignores what lies
// past its image, so each such build is a program with contents of its own.
std::string passing_build(std::size_t size, unsigned seed);

struct SigningKey {
    std::string private_key;  // raw 32 bytes
    std::string public_key_base64;
};
SigningKey new_signing_key();
std::string signature_base64(const SigningKey& key, const std::string& message);
// Base64 by OpenSSL, independent of the updater's own decoder.
std::string base64_of(const std::string& bytes);
