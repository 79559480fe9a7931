#pragma once
// Putting a downloaded program in place.

#include <string>

// Makes the file at `staged` executable wherever it is readable (taking the
// permissions of the file at `target` when there is one, the usual 0755
// otherwise) and renames it to `target`, replacing what is there in one step.
// Both are file-system paths in one folder. False when either step failed; the
// staged file is then left for the caller to remove.
bool install_program_file(const std::string& staged, const std::string& target);

// Removes the file if it is there; errors are ignored.
void remove_file_quietly(const std::string& path);
