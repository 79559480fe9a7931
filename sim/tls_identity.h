#pragma once
// The HTTPS identity of the simulator: its own certificate authority and a
// server certificate for the bound address, made with OpenSSL at start.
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
