// The skin host on the emulated x86: each function is a stdcall export of a
// host module whose thunks hand the engine's stack words to the host.
#include "client/skin/skin_host.h"

#include <string>

#include "client/skin/skin_host_functions.h"
#include "platform/x86/x86_machine.h"

namespace {

using HostFunction = ModuleWord (*)(ModuleMachine&, skin_host_detail::Words);

// `words` is the number of stack words the function takes off on return, as stdcall has the callee
// do it. It must match what the caller pushed: four words are 16 bytes, and a wrong count would
// leave the caller's stack pointer off.
X86HostExport stdcall_export(std::string name, std::uint16_t words, HostFunction function)
{
    return {.name = std::move(name),
            .argument_count = words,
            .convention = X86Convention::callee_cleans,
            .function = function};
}

}  // namespace

bool register_skin_host()
{
    using namespace skin_host_detail;
    // Runs on the first call only; later calls get the same answer, even after a failure.
    static const bool registered = [] {
        X86Machine& machine = x86_process_machine();
        // A module already under this name counts as success, and no second one is added.
        if (machine.find_host_module(SKIN_HOST_MODULE_NAME) != 0) return true;
        // Zero from add_host_module() means failure.
        return machine.add_host_module(SKIN_HOST_MODULE_NAME,
                                       {
                                           stdcall_export("host_alloc", 1, host_alloc),
                                           stdcall_export("host_free", 1, host_free),
                                           stdcall_export("host_lzma_unpack", 4, host_lzma_unpack),
                                           stdcall_export("host_set_scheme", 1, host_set_scheme),
                                           stdcall_export("host_set_font", 2, host_set_font),
                                           stdcall_export("host_set_color", 2, host_set_color),
                                       }) != 0;
    }();
    return registered;
}
