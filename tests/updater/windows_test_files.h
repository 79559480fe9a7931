#pragma once
// Files and digests for the updater's tests on Windows.

#include <filesystem>
#include <string>

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The path as the updater's file-system paths are: UTF-8.
std::string utf8(const std::filesystem::path& path);
// The folder of this test program.
std::filesystem::path own_folder();
// The SHA-256 of `bytes` in lower-case hex, taken by the platform's own
// digest, independent of the one the updater checks with.
std::string sha256_hex(const std::string& bytes);
