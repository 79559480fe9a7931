// The ca_file check on WinHTTP requests (ca_file_trust_win32.h).
#include <windows.h>
#include <winhttp.h>

#include "platform/net/ca_file_trust_win32.h"

void winhttp_allow_unknown_root(void* request, const std::string& host)
{
    if (!extra_ca_set()) return;
    DWORD flags = 0, length = sizeof flags;
    WinHttpQueryOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, &length);
    flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (is_address_host(host)) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;  // checked by us afterwards
    WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
}

bool winhttp_server_trusted(void* request, const std::string& host)
{
    if (!extra_ca_set()) return true;
    PCCERT_CONTEXT leaf = nullptr;
    DWORD length = sizeof leaf;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &leaf, &length) || leaf == nullptr)
        return false;
    // The leaf's own store holds what the server sent along with it.
    const bool trusted = server_chain_trusted(leaf, leaf->hCertStore, host);
    CertFreeCertificateContext(leaf);
    return trusted;
}
