#include "updater/download_check.h"

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/base/ascii.h"
#include "platform/base/base64.h"

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

bool same_hex(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    }
    return true;
}

std::optional<Bytes> file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string file_sha256_hex(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    DigestContext context(EVP_MD_CTX_new());
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(file.gcount())) != 1) return {};
    }
    if (file.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

bool ed25519_signature_valid(const Bytes& message, std::string_view signature_base64,
                             std::string_view public_key_base64)
{
    const std::optional<Bytes> key_bytes = base64_decode_strict(public_key_base64);
    const std::optional<Bytes> signature = base64_decode_strict(signature_base64);
    if (!key_bytes || key_bytes->size() != 32 || !signature) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key_bytes->data(), key_bytes->size()));
    DigestContext context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    // Ed25519 signs the message itself, in one pass: no separate digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), signature->data(), signature->size(), message.data(), message.size()) == 1;
}

bool download_is_trusted(const std::string& path, const DownloadExpectations& expected)
{
    if (!expected.sha256.empty() && !same_hex(file_sha256_hex(path), expected.sha256)) return false;
    if (expected.public_key.empty()) return true;
    if (expected.signature.empty()) return false;
    const std::optional<Bytes> content = file_bytes(path);
    return content && ed25519_signature_valid(*content, expected.signature, expected.public_key);
}
