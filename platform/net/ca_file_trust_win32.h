#pragma once
// The ca_file setting on Windows. The platform's HTTP stacks trust only the
// system's roots; with a CA file set, a TLS request lets them accept a server
// whose root they do not know, and the server's chain is checked here before
// its answer is used: it must lead to a system root or to a certificate of the
// CA file (a chain engine whose only roots those are), and hold for the host's
// name, the time and server use. A chain that passes neither fails the request.

#include <windows.h>
// after windows.h, whose types it uses
#include <wincrypt.h>

#include <string>

// True when a CA file is set (net_settings.h), read or not: TLS requests then
// go through the check below. A set file that could not be read trusts nothing.
bool extra_ca_set();

// True when `host` is an IPv4 address. With a CA file set, the stacks leave
// the name check of such a host to server_chain_trusted: wine's check matches
// only DNS names, and a server reached by its address names that address.
bool is_address_host(const std::string& host);

// True when `leaf`, with the certificates in `sent` (the ones the server sent;
// may be null), chains to a system root or to one of the CA file's
// certificates, valid now for server authentication of `host` (an address
// host among the certificate's IP names).
bool server_chain_trusted(PCCERT_CONTEXT leaf, HCERTSTORE sent, const std::string& host);

// The same for the two stacks' requests (a WinInet or a WinHTTP request
// handle): before the send, let an unknown root through the stack's own check
// when a CA file is set; after it, whether the server's chain is trusted as
// above (always true without a CA file, the stack's own check then being the
// whole check).
void wininet_allow_unknown_root(void* request, const std::string& host);
bool wininet_server_trusted(void* request, const std::string& host);
void winhttp_allow_unknown_root(void* request, const std::string& host);
bool winhttp_server_trusted(void* request, const std::string& host);
