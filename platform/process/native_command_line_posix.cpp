#include "platform/process/native_command_line.h"

// Programs here get an argument vector and nothing else.
std::optional<std::string> native_command_line() { return std::nullopt; }
