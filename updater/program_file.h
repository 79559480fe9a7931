#pragma once
// Making a downloaded program runnable before it is put in place.

#include <string>

// Makes the file at `path` executable wherever it is readable (a file-system
// path). False when its permissions could not be changed.
bool make_program_executable(const std::string& path);
