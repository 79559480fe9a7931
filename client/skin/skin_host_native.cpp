// The skin host in the process itself: each function is a real function with
// the calling convention the engine's imports expect, and the engine's
// arguments arrive as its parameters.
#include "client/skin/skin_host.h"

#include "client/skin/skin_host_functions.h"

namespace {

template <auto function, typename... Arguments>
ModuleWord NATIVE_HOST_CALL forward(Arguments... arguments)
{
    const ModuleWord words[] = {static_cast<ModuleWord>(arguments)...};
    return function(module_machine(), skin_host_detail::Words(words, sizeof...(Arguments)));
}

// The parameters as the engine declares them: addresses are words, sizes,
// slots and colours 32 bits.
using Word = ModuleWord;
using U32 = std::uint32_t;

NativeHostExport host_export(const char* name, NativeAddress function) { return {.name = name, .function = function}; }

}  // namespace

bool register_skin_host()
{
    using namespace skin_host_detail;
    static const bool registered = [] {
        ModuleMachine& machine = module_machine();
        if (machine.add_host_module(
                SKIN_HOST_MODULE_NAME,
                {
                    host_export("host_alloc", native_function_address(&forward<host_alloc, U32>)),
                    host_export("host_free", native_function_address(&forward<host_free, Word>)),
                    host_export("host_lzma_unpack",
                                native_function_address(&forward<host_lzma_unpack, Word, U32, Word, U32>)),
                    host_export("host_set_scheme", native_function_address(&forward<host_set_scheme, Word>)),
                    host_export("host_set_font", native_function_address(&forward<host_set_font, Word, U32>)),
                    host_export("host_set_color", native_function_address(&forward<host_set_color, U32, U32>)),
                }) != 0) {
            return true;
        }
        // Already there (registered by someone before this first call).
        return machine.host_proc(machine.find_host_module(SKIN_HOST_MODULE_NAME), "host_alloc") != 0;
    }();
    return registered;
}
