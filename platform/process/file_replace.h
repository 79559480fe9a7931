#pragma once
// Putting a finished file in place of another in one step.

#include <chrono>
#include <string>

// Moves the file `staged` over `target` (both file-system paths, platform/file/file_system_path.h), which
// is replaced when it exists; the data is on disk when this returns true. While
// `target` is held open by a program that forbids replacing it (a program file
// that still runs), tries again for up to `locked_patience`. False when it
// could not be done: `staged` and `target` are then as they were.
bool replace_file(const std::string& staged, const std::string& target,
                  std::chrono::milliseconds locked_patience = std::chrono::seconds(5));
