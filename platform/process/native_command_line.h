#pragma once
// The command line as the platform hands it to a program, where it does.

#include <optional>
#include <string>

// The whole command line of this process as one text (program path included),
// as the platform's narrow command-line call returns it. std::nullopt where
// programs receive only an argument vector.
std::optional<std::string> native_command_line();
