#include "platform/net/ca_file_trust_win32.h"

#include <memory>
#include <string_view>

#include "platform/net/certificate_checks_win32.h"
#include "platform/net/net_settings.h"

namespace {

struct StoreCloser {
    void operator()(void* store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;

struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

struct EngineFree {
    void operator()(void* engine) const { CertFreeCertificateChainEngine(static_cast<HCERTCHAINENGINE>(engine)); }
};
using Engine = std::unique_ptr<void, EngineFree>;

// The certificates of the PEM text, in a store of their own.
Store certificates_of(std::string_view pem)
{
    Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    if (!store) return store;
    constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    for (std::size_t at = pem.find(begin); at != std::string_view::npos; at = pem.find(begin, at)) {
        const std::size_t stop = pem.find(end, at);
        if (stop == std::string_view::npos) break;
        const std::string block(pem.substr(at, stop + end.size() - at));
        at = stop + end.size();
        DWORD size = 0;
        if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr))
            continue;
        std::string der(size, '\0');
        if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                  reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
            continue;
        CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         size, CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
    return store;
}

bool has_certificates(HCERTSTORE store)
{
    const PCCERT_CONTEXT first = CertEnumCertificatesInStore(store, nullptr);
    if (first == nullptr) return false;
    CertFreeCertificateContext(first);
    return true;
}

// Every signature of the chain holds: wine's verdict, or where it rejects one,
// ours (it rejects some valid ECDSA signatures).
bool signatures_hold(const CERT_SIMPLE_CHAIN& chain)
{
    for (DWORD i = 0; i < chain.cElement; ++i) {
        const CERT_CHAIN_ELEMENT& element = *chain.rgpElement[i];
        if ((element.TrustStatus.dwErrorStatus & CERT_TRUST_IS_NOT_SIGNATURE_VALID) == 0) continue;
        const PCCERT_CONTEXT issuer =
            i + 1 < chain.cElement ? chain.rgpElement[i + 1]->pCertContext : element.pCertContext;
        if (!ecdsa_signed_by(element.pCertContext, issuer)) return false;
    }
    return true;
}

// The chain `engine` builds for `leaf` is whole, valid now, for server use, to
// a root of the engine's, and the leaf names `host`. (Wine's SSL policy would
// let a chain that stops short of any root through, and match no address.)
bool chain_holds(HCERTCHAINENGINE engine, PCCERT_CONTEXT leaf, HCERTSTORE sent, const std::string& host)
{
    if (!certificate_names_host(leaf, host)) return false;
    char server_use[] = szOID_PKIX_KP_SERVER_AUTH;
    char* uses[] = {server_use};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = uses;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (!CertGetCertificateChain(engine, leaf, nullptr, sent, &para, 0, nullptr, &built)) return false;
    const Chain chain(built);
    if (chain->cChain == 0) return false;
    DWORD errors = chain->TrustStatus.dwErrorStatus;
    if ((errors & CERT_TRUST_IS_NOT_SIGNATURE_VALID) != 0 && signatures_hold(*chain->rgpChain[0]))
        errors &= ~static_cast<DWORD>(CERT_TRUST_IS_NOT_SIGNATURE_VALID);
    return errors == CERT_TRUST_NO_ERROR;
}

}  // namespace

bool extra_ca_set() { return !net_extra_ca_file().empty(); }

bool is_address_host(const std::string& host) { return is_ipv4_host(host); }

bool server_chain_trusted(PCCERT_CONTEXT leaf, HCERTSTORE sent, const std::string& host)
{
    if (leaf == nullptr) return false;
    if (chain_holds(nullptr, leaf, sent, host)) return true;

    const Store roots = certificates_of(net_extra_ca_pem());
    if (!roots || !has_certificates(roots.get())) return false;
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof config;
    config.hExclusiveRoot = roots.get();
    HCERTCHAINENGINE made = nullptr;
    if (!CertCreateCertificateChainEngine(&config, &made)) return false;
    const Engine engine(made);
    return chain_holds(made, leaf, sent, host);
}
