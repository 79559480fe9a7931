/*
 * Reads files, turns paths into UTF-8, finds the test program's folder and hashes bytes through
 * the platform's CryptoAPI; the helpers share no state.
 */
#include "tests/updater/windows_test_files.h"

#include <windows.h>
// after <windows.h>, whose types it uses
#include <wincrypt.h>

#include <fstream>
#include <iterator>

std::string read_file(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are on disk, so contents compare byte for byte.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string utf8(const std::filesystem::path& path)
{
    // u8string() gives char8_t units, which are copied one for one into char.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path own_folder()
{
    wchar_t own[MAX_PATH];
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(own).parent_path();
}

std::string sha256_hex(const std::string& bytes)
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    ::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT);
    ::CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    ::CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
    BYTE digest[32];
    DWORD length = sizeof digest;
    ::CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
    ::CryptDestroyHash(hash);
    ::CryptReleaseContext(provider, 0);
    std::string hex;
    for (const BYTE byte : digest) {
        // The high half comes first, so the byte 0x3A adds '3' and then 'a'.
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}
