/*
 * Copies the process's narrow command line, with an empty text for null.
 */
#include "platform/process/native_command_line.h"

#include <windows.h>

std::optional<std::string> native_command_line()
{
    const char* line = ::GetCommandLineA();
    return std::string(line != nullptr ? line : "");
}
