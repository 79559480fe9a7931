#include "updater/program_file.h"

// The system starts a program by its content: there is no permission to add.
bool make_program_executable(const std::string&) { return true; }
