#pragma once
// Whether a program file is being run, so that it can be replaced: a running
// program's file cannot be written over on Windows, and on Linux a process
// would go on running the old one.

#include <string>

// True when a process other than this one runs the program file at `path` (a
// file-system path, platform/file/file_system_path.h). A
// missing file is not in use.
bool program_in_use(const std::string& path);
