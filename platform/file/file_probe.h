#pragma once
// Asking the file system whether a path names a file, the way the platform's
// directory search answers it.

#include <string_view>

// True when the platform's search for `path` (a GBK text) finds an entry and
// the first entry found is not a folder. Both "/" and "\\" separate; the last
// component may hold the wildcards * and ?, which nothing else may. Missing
// entries, folders and paths the platform cannot search give false.
bool first_found_is_file(std::string_view path);
