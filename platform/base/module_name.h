#pragma once
// The one rule by which both module machines (the process itself and the
// emulated x86) know a module by its name: without its folder, ASCII letters
// folded, and ".dll" added when the name has no dot, so "C:\X\KERNEL32" and
// "kernel32.dll" name the same module.

#include <string>
#include <string_view>

std::string normalised_module_name(std::string_view name);
