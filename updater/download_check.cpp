#include "updater/download_check.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A whole file mapped read-only; empty when it cannot be read.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            void* data =
                ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (data != MAP_FAILED) {
                data_ = static_cast<const char*>(data);
                size_ = static_cast<std::size_t>(status.st_size);
            }
        }
        ::close(descriptor);
    }
    ~MappedFile()
    {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

struct DownloadVerifier::Digest {
    DigestContext context{EVP_MD_CTX_new()};
    bool failed = !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1;

    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (failed || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 15];
        }
        return text;
    }
};

DownloadVerifier::DownloadVerifier(DownloadExpectations expected)
    : expected_(std::move(expected)), digest_(std::make_unique<Digest>())
{
}

DownloadVerifier::~DownloadVerifier() = default;

void DownloadVerifier::observe(const char* data, std::size_t length)
{
    if (expected_.sha256.empty() || digest_->failed) return;
    digest_->failed = EVP_DigestUpdate(digest_->context.get(), data, length) != 1;
}

bool DownloadVerifier::accepts(const ArrivedFile& file)
{
    if (file.size == 0 || file.size > update_size_cap) return false;
    const bool digest_checked = !expected_.sha256.empty();
    if (digest_checked && !same_hex(digest_->hex(), expected_.sha256)) return false;
    const bool signature_checked = !expected_.public_key.empty();
    if (signature_checked) {
        if (expected_.signature.empty()) return false;
        const MappedFile content(file.path);
        if (content.size() != file.size ||
            !ed25519_signature_valid(content.data(), content.size(), expected_.signature, expected_.public_key))
            return false;
    }
    const bool whole = file.announced_length && *file.announced_length == file.size;
    return whole || digest_checked || signature_checked;
}

bool ed25519_signature_valid(const char* message, std::size_t length, std::string_view signature_base64,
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
    return EVP_DigestVerify(context.get(), signature->data(), signature->size(),
                            reinterpret_cast<const unsigned char*>(message), length) == 1;
}
