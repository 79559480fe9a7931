#include "tests/skin/skin_recorder_host.h"

#include <span>

namespace {

ModuleWord record_call(ModuleMachine& machine, std::span<const ModuleWord> words)
{
    return record_engine_call(machine, static_cast<std::uint32_t>(words[0]), static_cast<std::uint32_t>(words[1]),
                              words[2]);
}

}  // namespace

bool register_skin_recorder()
{
    static const bool registered =
        module_machine().add_host_module(
            "skin_recorder.dll",
            {stdcall_host_export<record_call, std::uint32_t, std::uint32_t, ModuleAddress>("record_call")}) != 0;
    return registered;
}
