#include "tests/updater/update_test_support.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace {

std::string base64(const unsigned char* bytes, std::size_t size)
{
    // Every started group of three bytes becomes four characters: 32 key bytes give 44, 64
    // signature bytes give 88. EVP_EncodeBlock also writes a closing NUL, which lands on the
    // string's own terminator and isn't counted in its result.
    std::string text(4 * ((size + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string read_whole_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_whole_file(const std::string& path, const std::string& bytes, unsigned mode)
{
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the mode changes. Setting the mode explicitly keeps the umask from altering it.
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

unsigned file_mode(const std::string& path)
{
    struct stat status {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
    // gives 0, the same as a file with no permissions.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::string distinct_bytes(std::size_t size, unsigned seed)
{
    // Mixing in the process id varies the bytes between processes; within one process the same
    // seed and size repeat them.
    std::mt19937 generator(seed ^ static_cast<unsigned>(::getpid()));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

std::string passing_build(std::size_t size, unsigned seed)
{
    std::string build = read_whole_file(TRIAL_BUILD_PASSES_PATH);
    if (build.size() < size) build += distinct_bytes(size - build.size(), seed);
    return build;
}

std::string sha256_hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        // High half first: 0xa7 gives "a", then "7".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

SigningKey new_signing_key()
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    unsigned char private_bytes[32], public_bytes[32];
    // Each length goes in as the buffer's capacity and comes back as the bytes written.
    std::size_t private_length = sizeof private_bytes, public_length = sizeof public_bytes;
    EVP_PKEY_get_raw_private_key(key.get(), private_bytes, &private_length);
    EVP_PKEY_get_raw_public_key(key.get(), public_bytes, &public_length);
    return {std::string(reinterpret_cast<char*>(private_bytes), private_length), base64(public_bytes, public_length)};
}

std::string base64_of(const std::string& bytes)
{
    return base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string signature_base64(const SigningKey& key, const std::string& message)
{
    std::unique_ptr<EVP_PKEY, KeyFree> pkey(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.private_key.data()),
        key.private_key.size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // No digest is named because Ed25519 does its own hashing; it also takes the message in a
    // single call, not in pieces.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get());
    EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    return base64(signature, length);
}
