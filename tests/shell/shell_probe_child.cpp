// Started by the shell tests: writes what it was started with into the file
// named by MARVOLI_SHELL_PROBE_OUTPUT, as three lines: the parameter text it
// received (GBK), the value of MARVOLI_SHELL_PROBE_VARIABLE or "<unset>", and
// how many entries of its environment have that name in any letter case.
// It writes a side file and renames it, so the test never reads half a file.

#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#ifndef _WIN32
extern char** environ;
#endif

namespace {

constexpr std::string_view variable = "MARVOLI_SHELL_PROBE_VARIABLE";

bool has_name_in_any_case(std::string_view entry)
{
    if (entry.size() <= variable.size() || entry[variable.size()] != '=') return false;
    for (std::size_t i = 0; i < variable.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(entry[i])) != variable[i]) return false;
    }
    return true;
}

#ifdef _WIN32
// The command line after the program's own name and the one space that follows it.
std::string parameter_text()
{
    std::wstring_view line = ::GetCommandLineW();
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring_view::npos ? line.size() : at + 1;
    } else {
        at = std::min(line.find(L' '), line.size());
    }
    if (at < line.size() && line[at] == L' ') ++at;
    const std::wstring_view tail = line.substr(at);
    if (tail.empty()) return {};
    const int size =
        ::WideCharToMultiByte(936, 0, tail.data(), static_cast<int>(tail.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(936, 0, tail.data(), static_cast<int>(tail.size()), text.data(), size, nullptr, nullptr);
    return text;
}

int entries_with_the_name()
{
    int count = 0;
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::string narrow;
        for (const wchar_t* c = entry; *c != L'\0'; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
        if (has_name_in_any_case(narrow)) ++count;
    }
    ::FreeEnvironmentStringsW(block);
    return count;
}
#else
int entries_with_the_name()
{
    int count = 0;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (has_name_in_any_case(*entry)) ++count;
    }
    return count;
}
#endif

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    const char* output = std::getenv("MARVOLI_SHELL_PROBE_OUTPUT");
    if (output == nullptr) return 2;
#ifdef _WIN32
    const std::string parameters = parameter_text();
#else
    if (argc != 2) return 3;
    const std::string parameters = argv[1];
#endif
    const char* value = std::getenv(std::string(variable).c_str());
    const std::string side = std::string(output) + ".part";
    {
        std::ofstream file(side, std::ios::binary);
        file << parameters << '\n' << (value ? value : "<unset>") << '\n' << entries_with_the_name() << '\n';
        if (!file.flush()) return 4;
    }
    return std::rename(side.c_str(), output) == 0 ? 0 : 5;
}
