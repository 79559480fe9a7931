#include "sim/tls_identity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Holds null when OpenSSL fails, so callers test the pointer before use.
KeyPtr make_key() { return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// The value uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// as critical. The context gives access to both certificates: "hash" is computed from the
// subject's public key and "keyid" is read from the issuer, so those must be set already.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A null issuer makes the certificate name itself as issuer, as the CA does. The result is not
// signed yet.
CertPtr make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, long days)
{
    CertPtr cert(X509_new(), &X509_free);
    if (!cert) return cert;
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial_bytes[16];
    RAND_bytes(serial_bytes, sizeof serial_bytes);
    serial_bytes[0] &= 0x7f;  // a positive serial number
    BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    // Starts an hour in the past so that a client whose clock runs slightly behind still accepts
    // it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    // This is the certificate's own name object, not a copy, so the entries below go straight into
    // the certificate. Both must be in before the name is used as the issuer.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("marvoli-sim"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

// X509_sign returns the signature's length, or 0 on failure.
bool sign(X509* cert, EVP_PKEY* key) { return X509_sign(cert, key, EVP_sha256()) > 0; }

// Writes to a temporary file and renames it, so a reader sees the old file or the complete new
// one. The mode is given at creation, so a private key is at no time readable more widely.
bool write_pem(const std::string& path, mode_t mode, const std::function<bool(FILE*)>& write)
{
    // The name is fixed, so a leftover from an interrupted run is removed first; O_EXCL would
    // otherwise fail on it.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        return false;
    }
    const bool written = write(file);
    // fclose flushes the buffer, so an error such as a full disk may only show here. It has to
    // come before the rename.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The CA path goes into the client's settings file, and a client may run in another directory.
// With /home/sim as the working directory, "state" becomes "/home/sim/state". If getcwd fails, the
// path is returned unchanged.
std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return path;
    return std::string(buffer) + "/" + path;
}

}  // namespace

bool create_tls_files(const std::string& directory, const std::string& host, TlsFiles& files, std::string& error)
{
    KeyPtr ca_key = make_key();
    KeyPtr server_key = make_key();
    if (!ca_key || !server_key) {
        error = "cannot make TLS keys";
        return false;
    }
    // The CA's key is not written to disk and is gone when this function returns, so a client
    // needs the new ca.pem after every call.
    CertPtr ca = make_cert(ca_key.get(), "marvoli-sim local CA", nullptr, 3650);
    if (!ca || !add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") || !sign(ca.get(), ca_key.get())) {
        error = "cannot make the CA certificate";
        return false;
    }

    // Room for an IPv6 address, the longer of the two. Only whether the text parses matters; the
    // bytes are not used.
    unsigned char address[16];
    const bool is_ip =
        ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
    std::string names = (is_ip ? "IP:" : "DNS:") + host;
    if (host != "localhost") names += ",DNS:localhost";
    CertPtr server = make_cert(server_key.get(), host.c_str(), ca.get(), 825);
    if (!server || !add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !add_extension(server.get(), ca.get(), NID_subject_alt_name, names.c_str()) ||
        !add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        !sign(server.get(), ca_key.get())) {
        error = "cannot make the server certificate";
        return false;
    }

    const std::string base = absolute(directory);
    files.ca_file = base + "/ca.pem";
    files.cert_file = base + "/server.pem";
    files.key_file = base + "/server-key.pem";
    // The chain stops at the first failure, and files already renamed into place stay there. The
    // key is written without a passphrase, so its 0600 mode is what keeps other users from reading
    // it.
    if (!write_pem(files.ca_file, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; }) ||
        !write_pem(files.cert_file, 0644, [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; }) ||
        !write_pem(files.key_file, 0600, [&](FILE* f) {
            return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
        })) {
        error = "cannot write the certificate files into " + base;
        return false;
    }
    return true;
}

TlsContext load_tls_context(const TlsFiles& files)
{
    TlsContext context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate_chain_file(context.get(), files.cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), files.key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1)
        return TlsContext(nullptr, &SSL_CTX_free);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_COMPRESSION);
    return context;
}
