#include "client/skin/skin_host.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "client/skin/skin_unpack.h"
#include "common/module/host_allocations.h"
#include "common/module/module_machine.h"

namespace {

// The engine's arguments are words from module code: sizes beyond these are
// refused rather than allocated on the host.
constexpr std::uint32_t largest_lzma_stream = 16u << 20;
constexpr std::uint32_t largest_lzma_output = 16u << 20;
constexpr std::size_t longest_name = 256;

SkinTheme* current_theme = nullptr;

// A 32-bit argument: the low half of its word (the upper half of a 64-bit
// register holding a 32-bit argument is left to chance).
std::uint32_t low_word(ModuleWord word) { return static_cast<std::uint32_t>(word); }

// The host module's functions as the engine's calls reach them, on either machine:
// the argument words as the engine passed them (addresses in the module machine's
// memory), the result word it gets back.
using Words = std::span<const ModuleWord>;

// The blocks belong to the engine: they go when its load fails or it is unloaded,
// they are capped together, and host_free releases only them, never an image or
// another reservation of the machine.
ModuleWord host_alloc(ModuleMachine&, Words words) { return allocate_host_block(low_word(words[0])); }

ModuleWord host_free(ModuleMachine&, Words words)
{
    free_host_block(words[0]);
    return 0;
}

ModuleWord host_lzma_unpack(ModuleMachine& machine, Words words)
{
    const ModuleAddress source = words[0], target = words[2];
    const std::uint32_t source_length = low_word(words[1]), target_length = low_word(words[3]);
    if (source_length > largest_lzma_stream || target_length > largest_lzma_output) return 0;
    std::vector<unsigned char> stream(source_length);
    if (!machine.read(source, stream)) return 0;
    std::vector<unsigned char> output(target_length);
    if (!lzma_unpack(stream, output)) return 0;
    return machine.write(target, output) ? target_length : 0;
}

ModuleWord host_set_scheme(ModuleMachine& machine, Words words)
{
    const auto name = machine.read_c_string(words[0], longest_name);
    if (name && current_theme != nullptr) current_theme->set_scheme(*name);
    return 0;
}

ModuleWord host_set_font(ModuleMachine& machine, Words words)
{
    const auto face = machine.read_c_string(words[0], longest_name);
    if (face && current_theme != nullptr) current_theme->set_font(*face, static_cast<int>(low_word(words[1])));
    return 0;
}

ModuleWord host_set_color(ModuleMachine&, Words words)
{
    const std::uint32_t slot = low_word(words[0]);
    if (slot < SKIN_COLOR_SLOT_COUNT && current_theme != nullptr)
        current_theme->set_color(static_cast<skin_color_slot>(slot), low_word(words[1]) & 0xFFFFFFu);
    return 0;
}

// The parameters as the engine declares them: addresses are words, sizes,
// slots and colours 32 bits.
using Word = ModuleWord;
using U32 = std::uint32_t;

}  // namespace

void set_skin_theme(SkinTheme* theme) { current_theme = theme; }

bool register_skin_host()
{
    static const bool registered = [] {
        ModuleMachine& machine = module_machine();
        if (machine.add_host_module(SKIN_HOST_MODULE_NAME,
                                    {
                                        stdcall_host_export<host_alloc, U32>("host_alloc"),
                                        stdcall_host_export<host_free, Word>("host_free"),
                                        stdcall_host_export<host_lzma_unpack, Word, U32, Word, U32>("host_lzma_unpack"),
                                        stdcall_host_export<host_set_scheme, Word>("host_set_scheme"),
                                        stdcall_host_export<host_set_font, Word, U32>("host_set_font"),
                                        stdcall_host_export<host_set_color, U32, U32>("host_set_color"),
                                    }) != 0) {
            return true;
        }
        // Already there (registered by someone before this first call).
        return machine.host_proc(machine.find_host_module(SKIN_HOST_MODULE_NAME), "host_alloc") != 0;
    }();
    return registered;
}
