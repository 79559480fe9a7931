#include "platform/net/certificate_checks_win32.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/crypto/sha256.h"

namespace {

std::optional<std::array<BYTE, 4>> ipv4_literal(const std::string& host)
{
    std::array<BYTE, 4> bytes{};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= host.size() || host[at++] != '.')) return std::nullopt;
        int value = 0, digits = 0;
        while (at < host.size() && host[at] >= '0' && host[at] <= '9' && digits < 3) {
            value = value * 10 + (host[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        bytes[part] = static_cast<BYTE>(value);
    }
    if (at != host.size()) return std::nullopt;
    return bytes;
}

char folded(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<char>(c - L'A' + 'a') : static_cast<char>(c); }

bool dns_name_matches(const wchar_t* pattern, const std::string& host)
{
    std::string name;
    for (const wchar_t* p = pattern; *p != 0; ++p) {
        if (*p > 0x7E) return false;
        name += folded(*p);
    }
    std::string wanted;
    for (char c : host) wanted += folded(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    if (name.starts_with("*.")) {
        const std::size_t dot = wanted.find('.');
        return dot != std::string::npos && dot > 0 && wanted.substr(dot) == name.substr(1);
    }
    return name == wanted;
}

// One DER element: its tag, and where its contents lie.
struct Element {
    BYTE tag = 0;
    const BYTE* contents = nullptr;
    std::size_t length = 0;
    const BYTE* end = nullptr;  // just after it
};

std::optional<Element> read_element(const BYTE* at, const BYTE* end)
{
    if (end - at < 2) return std::nullopt;
    Element element;
    element.tag = at[0];
    std::size_t length = at[1];
    const BYTE* contents = at + 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        if (count == 0 || count > 4 || static_cast<std::size_t>(end - contents) < count) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | *contents++;
    }
    if (static_cast<std::size_t>(end - contents) < length) return std::nullopt;
    element.contents = contents;
    element.length = length;
    element.end = contents + length;
    return element;
}

// A DER INTEGER as `size` big-endian bytes (leading zeros added or dropped).
bool fixed_width(const Element& integer, std::size_t size, BYTE* out)
{
    if (integer.tag != 0x02) return false;
    const BYTE* digits = integer.contents;
    std::size_t count = integer.length;
    while (count > 0 && *digits == 0) {
        ++digits;
        --count;
    }
    if (count > size) return false;
    std::memset(out, 0, size - count);
    std::memcpy(out + size - count, digits, count);
    return true;
}

struct KeyCloser {
    void operator()(void* key) const { BCryptDestroyKey(key); }
};

}  // namespace

bool is_ipv4_host(const std::string& host) { return ipv4_literal(host).has_value(); }

bool certificate_names_host(PCCERT_CONTEXT certificate, const std::string& host)
{
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                        certificate->pCertInfo->rgExtension);
    if (extension == nullptr) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size))
        return false;
    const std::optional<std::array<BYTE, 4>> address = ipv4_literal(host);
    bool named = false;
    for (DWORD i = 0; i < names->cAltEntry && !named; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        if (address)
            named = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == 4 &&
                    std::equal(address->begin(), address->end(), entry.IPAddress.pbData);
        else
            named = entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && dns_name_matches(entry.pwszDNSName, host);
    }
    LocalFree(names);
    return named;
}

bool ecdsa_signed_by(PCCERT_CONTEXT subject, PCCERT_CONTEXT issuer)
{
    if (std::string_view(subject->pCertInfo->SignatureAlgorithm.pszObjId) != szOID_ECDSA_SHA256) return false;
    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature BIT STRING }
    const BYTE* der = subject->pbCertEncoded;
    const auto whole = read_element(der, der + subject->cbCertEncoded);
    if (!whole || whole->tag != 0x30) return false;
    const auto signed_part = read_element(whole->contents, whole->end);
    if (!signed_part || signed_part->tag != 0x30) return false;
    const auto algorithm = read_element(signed_part->end, whole->end);
    if (!algorithm) return false;
    const auto bits = read_element(algorithm->end, whole->end);
    if (!bits || bits->tag != 0x03 || bits->length < 1 || bits->contents[0] != 0) return false;
    // ECDSA-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }
    const auto value = read_element(bits->contents + 1, bits->end);
    if (!value || value->tag != 0x30) return false;
    const auto r = read_element(value->contents, value->end);
    const auto s = r ? read_element(r->end, value->end) : std::nullopt;
    std::array<BYTE, 64> signature{};
    if (!s || !fixed_width(*r, 32, signature.data()) || !fixed_width(*s, 32, signature.data() + 32)) return false;

    const BYTE* signed_start = whole->contents;
    Sha256 digest;
    digest.update(signed_start, static_cast<std::size_t>(signed_part->end - signed_start));
    const std::optional<Sha256Digest> hashed = digest.finish();
    if (!hashed) return false;

    BCRYPT_KEY_HANDLE imported = nullptr;
    if (!CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, &issuer->pCertInfo->SubjectPublicKeyInfo, 0, nullptr,
                                     &imported))
        return false;
    const std::unique_ptr<void, KeyCloser> key(imported);
    return BCryptVerifySignature(imported, nullptr, const_cast<BYTE*>(hashed->data()),
                                 static_cast<ULONG>(hashed->size()), signature.data(),
                                 static_cast<ULONG>(signature.size()), 0) == 0;
}
