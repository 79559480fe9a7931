#include "platform/process/file_replace.h"

#include <cstdio>

// A rename replaces a file in use as well: the running program keeps its old copy.
bool replace_file(const std::string& staged, const std::string& target, std::chrono::milliseconds)
{
    return std::rename(staged.c_str(), target.c_str()) == 0;
}
