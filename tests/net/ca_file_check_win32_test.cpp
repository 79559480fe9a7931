// The check of a server's chain against the ca_file on Windows, on fixed
// certificates: a P-256 CA and a server certificate for 127.0.0.1 and
// localhost (valid until 2036) whose signature's r is one byte short, which
// wine's own signature check rejects; and a second CA of the same name with
// another key.

#include <gtest/gtest.h>

#include <windows.h>
// after windows.h, whose types it uses
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/net/ca_file_trust_win32.h"
#include "platform/net/net_settings.h"

namespace {

const char* const ca_pem = R"(-----BEGIN CERTIFICATE-----
MIIBpzCCAU2gAwIBAgIUTVGmZWAK3Kb1/PfT0vgPwaA5qzMwCgYIKoZIzj0EAwIw
ITENMAsGA1UECgwEdGVzdDEQMA4GA1UEAwwHdGVzdCBjYTAeFw0yNzAxMDMxODM5
MzdaFw0zNjEyMzExODM5MzdaMCExDTALBgNVBAoMBHRlc3QxEDAOBgNVBAMMB3Rl
c3QgY2EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQL17kAthlsafY9XeMBhUHp
Pr3mwwfov8QVwrD5tMC6C2sYBT3zbm3eBz7YOSlW+T5Czb9RMgIyIFySuB8D48jP
o2MwYTAdBgNVHQ4EFgQUWt/OPIdZtdVTe1RN2QshNoEpkXUwHwYDVR0jBBgwFoAU
Wt/OPIdZtdVTe1RN2QshNoEpkXUwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8E
BAMCAQYwCgYIKoZIzj0EAwIDSAAwRQIhANbiGhBDF5LX59JnkvX12AZQ38wd2hFm
KZeK/1sg2EXNAiA5YbocWuQK5C1G6W96aoZ4r9yTBlAGVkFcd+B7zlFlHg==
-----END CERTIFICATE-----
)";
const char* const other_ca_pem = R"(-----BEGIN CERTIFICATE-----
MIIBpzCCAU2gAwIBAgIUapoZhhHs1x1+pnTQAQl29G/PhuswCgYIKoZIzj0EAwIw
ITENMAsGA1UECgwEdGVzdDEQMA4GA1UEAwwHdGVzdCBjYTAeFw0yNzAxMDMxODQw
MDZaFw0zNjEyMzExODQwMDZaMCExDTALBgNVBAoMBHRlc3QxEDAOBgNVBAMMB3Rl
c3QgY2EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQ45CsUzKzfTfr8fk/2ponY
tJyCCZS1bY8q+4M06bu/9lY6IV7QwxyhdczdYkvvhyKE6bmeAIMJ4O2BEn3RFGXz
o2MwYTAdBgNVHQ4EFgQUR48m6iD4lNhRKZYMchw3Zg5bjPcwHwYDVR0jBBgwFoAU
R48m6iD4lNhRKZYMchw3Zg5bjPcwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8E
BAMCAQYwCgYIKoZIzj0EAwIDSAAwRQIhANeZbUpBXu2yVkxb4WX0PB3cGkwSiB3w
WOIFmoYD/xbDAiAhWiacpuOzqlQwUeFPSikbhL3ZCKU+bVk46t6jLCQRIQ==
-----END CERTIFICATE-----
)";
const char* const server_pem = R"(-----BEGIN CERTIFICATE-----
MIIByDCCAXCgAwIBAgIUPsKr05ns8nbcSTehNv4LHPcOjzUwCgYIKoZIzj0EAwIw
ITENMAsGA1UECgwEdGVzdDEQMA4GA1UEAwwHdGVzdCBjYTAeFw0yNzAxMDMxODQw
MDJaFw0zNjEyMzExODQwMDJaMBQxEjAQBgNVBAMMCWxvY2FsaG9zdDBZMBMGByqG
SM49AgEGCCqGSM49AwEHA0IABHkHRfIqODVkHK2/WwBorWB0dCgXWEJczFdHSGbX
o7EVrq2c3BaBgTaHy5nGZylp0j/1Bu1m0gOFOODmgOB3GBqjgZIwgY8wDAYDVR0T
AQH/BAIwADAOBgNVHQ8BAf8EBAMCB4AwEwYDVR0lBAwwCgYIKwYBBQUHAwEwGgYD
VR0RBBMwEYcEfwAAAYIJbG9jYWxob3N0MB0GA1UdDgQWBBT30lgmFooaKeLhbku2
7ihCsfcEtjAfBgNVHSMEGDAWgBRa3848h1m11VN7VE3ZCyE2gSmRdTAKBggqhkjO
PQQDAgNGADBDAh8PUQew3ast9xncXVyeWRI9ilYlVoS0+1ecc4TadTpyAiAqAPgK
mhBiefTUeAc6eZCVoAMlEcNcAeAVMrcwwHoqJA==
-----END CERTIFICATE-----
)";

struct ContextFree {
    void operator()(const CERT_CONTEXT* context) const { CertFreeCertificateContext(context); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, ContextFree>;

std::string der_of(const std::string& pem)
{
    DWORD size = 0;
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                         nullptr, nullptr);
    std::string der(size, '\0');
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                         reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
    return der;
}

Certificate certificate_of(const std::string& der)
{
    return Certificate(CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                    static_cast<DWORD>(der.size())));
}

class CaFileCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("marvoli-ca-check-" + std::to_string(GetCurrentProcessId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        net_set_extra_ca_file("");
        std::filesystem::remove_all(folder);
    }
    void use_ca(const char* pem)
    {
        const std::string path = (folder / "ca.pem").string();
        std::ofstream(path, std::ios::binary) << pem;
        ASSERT_EQ(net_set_extra_ca_file(path), "");
    }

    std::filesystem::path folder;
    const Certificate server = certificate_of(der_of(server_pem));
};

TEST_F(CaFileCheck, TrustsTheServerThroughItsCaForTheNamesItCarries)
{
    ASSERT_TRUE(server);
    use_ca(ca_pem);
    EXPECT_TRUE(server_chain_trusted(server.get(), nullptr, "127.0.0.1"));
    EXPECT_TRUE(server_chain_trusted(server.get(), nullptr, "LocalHost"));
    EXPECT_FALSE(server_chain_trusted(server.get(), nullptr, "127.0.0.2")) << "an address it does not carry";
    EXPECT_FALSE(server_chain_trusted(server.get(), nullptr, "example.com")) << "a name it does not carry";
}

TEST_F(CaFileCheck, AnotherCaOrNoneTrustsNothing)
{
    use_ca(other_ca_pem);  // the same name, another key
    EXPECT_FALSE(server_chain_trusted(server.get(), nullptr, "127.0.0.1"));
    const std::string path = (folder / "empty.pem").string();
    std::ofstream(path) << "no certificate";
    ASSERT_EQ(net_set_extra_ca_file(path), "");
    EXPECT_FALSE(server_chain_trusted(server.get(), nullptr, "127.0.0.1"));
}

TEST_F(CaFileCheck, AForgedSignatureIsNoSignature)
{
    use_ca(ca_pem);
    std::string der = der_of(server_pem);
    der[der.size() - 5] ^= 0x01;  // inside the signature's s
    const Certificate forged = certificate_of(der);
    ASSERT_TRUE(forged);
    EXPECT_FALSE(server_chain_trusted(forged.get(), nullptr, "127.0.0.1"));
}

}  // namespace
