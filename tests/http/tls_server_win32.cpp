// The test HTTPS server runs over OpenSSL, which the Windows build does not
// have; and the client side could only trust its private certificate through
// the user's root store, which a test must not change. The HTTPS cases are
// therefore checked by the Linux build only.
#include "tests/http/tls_server.h"

struct TlsServer::Impl {};

TlsServer::TlsServer()
    : not_ready_reason_(
          "HTTPS is tested in the Linux build: its test server needs OpenSSL, and the Windows "
          "client would trust its private certificate only through the user's root store")
{
}

TlsServer::~TlsServer() = default;

std::string TlsServer::last_user_agent() const { return {}; }

std::string TlsServer::last_proxy_authorization() const { return {}; }
