#pragma once
// The host module's functions as the engine's calls reach them: the argument
// words as the engine passed them (addresses in the module machine's memory),
// the result word it gets back. skin_host_x86.cpp and skin_host_native.cpp hand
// the engine's calls to these on their machine.

#include <span>

#include "common/module/module_machine.h"

namespace skin_host_detail {

using Words = std::span<const ModuleWord>;

ModuleWord host_alloc(ModuleMachine& machine, Words words);
ModuleWord host_free(ModuleMachine& machine, Words words);
ModuleWord host_lzma_unpack(ModuleMachine& machine, Words words);
ModuleWord host_set_scheme(ModuleMachine& machine, Words words);
ModuleWord host_set_font(ModuleMachine& machine, Words words);
ModuleWord host_set_color(ModuleMachine& machine, Words words);

}  // namespace skin_host_detail
