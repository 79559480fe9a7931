#pragma once
// How the on-screen benches run Windows programs: a prefix of the benches' own
// unless WINEPREFIX names one (never the user's, and outside the build folder,
// whose programs are checked one by one), no debug output, no Mono or Gecko
// installers on a new prefix; and the program started by wine's 64-bit
// loader itself. `wine` would start the 32-bit loader when there is one, which
// hands a 64-bit program to start.exe: the process started would not be the
// program (its memory not the program's, and stopping it would leave the
// program running).

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline void use_bench_wine_prefix()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path cache_folder = cache != nullptr
                                                   ? std::filesystem::path(cache)
                                                   : std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache";
    ::setenv("WINEPREFIX", (cache_folder / "marvoli-wine-bench").c_str(), 0);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
}

// The command that runs the x86-64 `program` under wine.
inline std::vector<std::string> wine_command(const std::string& program)
{
    const char* loader = "/usr/lib/wine/wine64";
    return {::access(loader, X_OK) == 0 ? loader : "wine64", std::filesystem::absolute(program).string()};
}

// After the programs: ends whatever the prefix's wine server still runs (its
// services) and the server itself, and waits until it is gone.
inline void end_bench_wine_server() { std::system("wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1"); }
