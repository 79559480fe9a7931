#pragma once
// How the programs write a file-system path. A path is a std::string of UTF-8
// on every platform: what the file system names on Linux, and on Windows what
// the platform layers turn into the UTF-16 of the W calls. Texts are GBK (the
// command line's name, a script's text); a text becomes part of a path only
// through gbk_to_utf8, and a path becomes a text only through utf8_to_gbk.
// std::filesystem reads a narrow string in the code page of the C library on
// Windows, not as UTF-8, so a path reaches it only through this helper.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path file_system_path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The path back as the programs write it.
inline std::string file_system_path_text(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}
