#pragma once
// Calling a function of a loaded module on the module machine.

#include <initializer_list>
#include <span>

#include "common/module/module_machine.h"

// Calls the function at `function` with ten argument words: `values` (at most ten)
// and 0 for the rest. The stack is restored afterwards whatever the function
// removed, so functions that pop their arguments and functions that leave them to
// the caller are both called correctly. The function's result (a whole register:
// a function returning 32 bits in a 64-bit process leaves the upper half to
// chance); 0 when the emulated call faults or runs too long, or for more than ten values.
ModuleWord call_address(ModuleAddress function, std::span<const ModuleWord> values);
ModuleWord call_address(ModuleAddress function, std::initializer_list<ModuleWord> values = {});
