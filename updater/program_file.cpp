#include "updater/program_file.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool make_program_executable(const std::string& utf8_path)
{
    // The updater's paths are UTF-8; a plain std::string would be read in the
    // machine's ANSI code page on Windows, which misses a Chinese name.
    const fs::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
    std::error_code error;
    fs::perms mode = fs::status(path, error).permissions() & fs::perms::mask;
    if (error) return false;
    // Whoever may read the program may run it.
    if ((mode & fs::perms::owner_read) != fs::perms::none) mode |= fs::perms::owner_exec;
    if ((mode & fs::perms::group_read) != fs::perms::none) mode |= fs::perms::group_exec;
    if ((mode & fs::perms::others_read) != fs::perms::none) mode |= fs::perms::others_exec;
    fs::permissions(path, mode, fs::perm_options::replace, error);
    return !error;
}
