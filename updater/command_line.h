#pragma once
// The updater's command line: how the arguments after the program path are
// split, and the command line rebuilt from the arguments the program got.

#include <string>
#include <string_view>
#include <vector>

// The arguments that follow the program path. The path is skipped (a leading
// quoted path up to its closing quote, otherwise up to the first space);
// arguments are separated by runs of bytes below '!'; an argument that starts
// with '"' runs to the next '"' (or the end) and may hold spaces, an unquoted
// one ends before a byte below '!' or a '"'. A byte of 0x80 or above and the
// byte after it count as one character (a lone last such byte as itself).
std::vector<std::string> command_line_arguments(std::string_view command_line);

// The command line as the platform's shell would have built it: the program
// path in quotes, then the parameter text. Here the parameter text comes as the
// program's arguments, normally exactly one (the shell layer passes it so);
// several are joined with single spaces.
std::string rebuilt_command_line(int argc, const char* const* argv);
