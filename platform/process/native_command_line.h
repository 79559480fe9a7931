#pragma once
// The command line as the platform hands it to a program, where it does.

#include <optional>
#include <string>

// The whole command line of this process as one text in the system's GBK
// (program path included). Where the platform keeps the line as UTF-16 (Windows)
// it is converted character by character, and a character that GBK lacks
// becomes the control byte 0x7F, never a look-alike or "?"; the positions of
// blanks and quotes, and so the arguments, are those of the UTF-16 line.
// std::nullopt where programs receive only an argument vector.
std::optional<std::string> native_command_line();
