#include "updater/program_file.h"

#include <filesystem>
#include <system_error>

#include "platform/file/file_system_path.h"

namespace fs = std::filesystem;

bool make_program_executable(const std::string& utf8_path)
{
    // A plain std::string would be read in the C library's code page on
    // Windows, which misses a Chinese name.
    const fs::path path = file_system_path(utf8_path);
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
