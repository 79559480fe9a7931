#include "platform/file/file_probe.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/gbk_utf8.h"
#include "platform/file/wildcard_match.h"

// The GBK path becomes the UTF-8 name the file system uses, backslashes become
// slashes (after the conversion: a GBK trail byte may be 0x5C), and a wildcard
// component is matched against the folder's entries in name order, so that
// "the first entry found" is the same on every run.

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using OpenDirectory = std::unique_ptr<DIR, DirectoryCloser>;

bool is_existing_non_folder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The first entry (by name) of `folder` that `pattern` matches, or empty.
std::string first_matching_entry(const std::string& folder, const std::string& pattern)
{
    const OpenDirectory directory(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!directory) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        // The folder's links to itself and its parent are not entries of it.
        if (name == "." || name == "..") continue;
        if (wildcard_match(pattern, name)) matches.push_back(name);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool first_found_is_file(std::string_view path)
{
    std::string native = gbk_to_utf8(path);
    if (native.empty()) return false;
    std::replace(native.begin(), native.end(), '\\', '/');

    const auto last_separator = native.rfind('/');
    const std::string folder = last_separator == std::string::npos ? "" : native.substr(0, last_separator + 1);
    const std::string name = last_separator == std::string::npos ? native : native.substr(last_separator + 1);
    if (folder.find_first_of("*?") != std::string::npos) return false;
    if (name.find_first_of("*?") == std::string::npos) return is_existing_non_folder(native);

    const std::string entry = first_matching_entry(folder, name);
    return !entry.empty() && is_existing_non_folder(folder + entry);
}
