#pragma once
// Where the running program's file is: its settings and its companion program
// sit beside it.

#include <string>

// The folder of the running program's file, without a trailing separator (the
// root stays "/"), as a file-system path (platform/file/file_system_path.h).
// Empty when the system does not say.
std::string running_program_folder();
