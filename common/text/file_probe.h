#pragma once
// Whether a path names a file, as the programs ask it of a path they were given.

#include <string_view>

// True when the path names an existing entry that is not a folder. Both "/" and "\\" separate.
bool file_exists(std::string_view path);
