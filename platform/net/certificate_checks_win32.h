#pragma once
// Checks of a server certificate that the programs make themselves on Windows
// (ca_file_trust_win32.cpp), where wine's own ones fall short: the name the
// server was reached by, and an ECDSA signature between two certificates
// (wine rejects a valid one whose r or s is shorter than the curve's size).

#include <windows.h>
// after windows.h, whose types it uses
#include <wincrypt.h>

#include <string>

// True when the certificate's subject alternative names hold `host`: an IPv4
// address among its IP names, any other host among its DNS names (ASCII, any
// case; "*." matches one whole left-most label).
bool certificate_names_host(PCCERT_CONTEXT certificate, const std::string& host);

// True when `subject` carries a valid ecdsa-with-SHA256 signature by the key
// of `issuer` (P-256). False for any other algorithm.
bool ecdsa_signed_by(PCCERT_CONTEXT subject, PCCERT_CONTEXT issuer);

// True when `host` is a dotted IPv4 address.
bool is_ipv4_host(const std::string& host);
