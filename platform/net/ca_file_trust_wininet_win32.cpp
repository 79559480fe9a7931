// The ca_file check on WinInet requests (ca_file_trust_win32.h).
#include <windows.h>
#include <wininet.h>

#include "platform/net/ca_file_trust_win32.h"

void wininet_allow_unknown_root(void* request, const std::string& host)
{
    if (!extra_ca_set()) return;
    DWORD flags = 0, length = sizeof flags;
    InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &length);
    // A private CA publishes no revocation list: the stack's revocation check
    // of such a chain fails, so it is not asked for (ours checks none either).
    flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_REVOCATION;
    if (is_address_host(host)) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;  // checked by us afterwards
    InternetSetOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
}

bool wininet_server_trusted(void* request, const std::string& host)
{
    if (!extra_ca_set()) return true;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    DWORD length = sizeof chain;
    if (!InternetQueryOptionA(request, INTERNET_OPTION_SERVER_CERT_CHAIN_CONTEXT, &chain, &length) || chain == nullptr)
        return false;
    // The stack's chain ends at the root it did not know: its certificates, the
    // server's, are the material for the check of our own.
    bool trusted = false;
    if (chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
        const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
        const HCERTSTORE sent = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
        for (DWORD i = 1; sent != nullptr && i < simple.cElement; ++i)
            CertAddCertificateContextToStore(sent, simple.rgpElement[i]->pCertContext, CERT_STORE_ADD_USE_EXISTING,
                                             nullptr);
        trusted = server_chain_trusted(simple.rgpElement[0]->pCertContext, sent, host);
        if (sent != nullptr) CertCloseStore(sent, 0);
    }
    CertFreeCertificateChain(chain);
    return trusted;
}
