#include "updater/program_file.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool install_program_file(const std::string& staged, const std::string& target)
{
    std::error_code error;
    fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                     fs::perms::others_read | fs::perms::others_exec;
    const fs::file_status existing = fs::status(target, error);
    if (!error && fs::is_regular_file(existing)) mode = existing.permissions() & fs::perms::mask;
    // Whoever may read the program may run it.
    if ((mode & fs::perms::owner_read) != fs::perms::none) mode |= fs::perms::owner_exec;
    if ((mode & fs::perms::group_read) != fs::perms::none) mode |= fs::perms::group_exec;
    if ((mode & fs::perms::others_read) != fs::perms::none) mode |= fs::perms::others_exec;

    fs::permissions(staged, mode, fs::perm_options::replace, error);
    if (error) return false;
    fs::rename(staged, target, error);
    return !error;
}

void remove_file_quietly(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}
