#pragma once
// The HTTPS identity of the simulator: its own certificate authority and a
// server certificate for the bound address, made with OpenSSL at start.
#include <openssl/ssl.h>

#include <memory>
#include <string>

struct TlsFiles {
    std::string ca_file;    // absolute path of the CA certificate (PEM)
    std::string cert_file;  // server certificate (PEM)
    std::string key_file;   // server private key (PEM, mode 0600)
};

// Creates a CA and a server certificate whose subject alternative names are
// the host (an IP address or a DNS name) and DNS "localhost", and writes them
// into the directory. Returns false with a reason in error.
bool create_tls_files(const std::string& directory, const std::string& host, TlsFiles& files, std::string& error);

using TlsContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
// A server context (TLS 1.2 and later) with the certificate chain and key of
// the files; null when they cannot be loaded or do not match.
TlsContext load_tls_context(const TlsFiles& files);
