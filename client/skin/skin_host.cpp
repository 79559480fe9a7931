#include "client/skin/skin_host.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "client/skin/skin_unpack.h"
#include "common/module/host_allocations.h"
#include "platform/x86/x86_machine.h"

namespace {

// The engine's arguments are words from emulated code: sizes beyond these are
// refused rather than allocated on the host.
constexpr std::uint32_t largest_lzma_stream = 16u << 20;
constexpr std::uint32_t largest_lzma_output = 16u << 20;
constexpr std::size_t longest_name = 256;

SkinTheme* current_theme = nullptr;

using Words = std::span<const std::uint32_t>;

// The blocks belong to the engine: they go when its load fails or it is unloaded,
// they are capped together, and host_free releases only them, never an image or
// another reservation of the machine.
std::uint32_t host_alloc(X86Machine&, Words words) { return allocate_host_block(words[0]); }

std::uint32_t host_free(X86Machine&, Words words)
{
    free_host_block(words[0]);
    return 0;
}

std::uint32_t host_lzma_unpack(X86Machine& machine, Words words)
{
    const X86Address source = words[0], target = words[2];
    const std::uint32_t source_length = words[1], target_length = words[3];
    if (source_length > largest_lzma_stream || target_length > largest_lzma_output) return 0;
    std::vector<unsigned char> stream(source_length);
    if (!machine.read(source, stream)) return 0;
    std::vector<unsigned char> output(target_length);
    if (!lzma_unpack(stream, output)) return 0;
    return machine.write(target, output) ? target_length : 0;
}

std::uint32_t host_set_scheme(X86Machine& machine, Words words)
{
    const auto name = machine.read_c_string(words[0], longest_name);
    if (name && current_theme != nullptr) current_theme->set_scheme(*name);
    return 0;
}

std::uint32_t host_set_font(X86Machine& machine, Words words)
{
    const auto face = machine.read_c_string(words[0], longest_name);
    if (face && current_theme != nullptr) current_theme->set_font(*face, static_cast<int>(words[1]));
    return 0;
}

std::uint32_t host_set_color(X86Machine&, Words words)
{
    if (words[0] < SKIN_COLOR_SLOT_COUNT && current_theme != nullptr)
        current_theme->set_color(static_cast<skin_color_slot>(words[0]), words[1] & 0xFFFFFFu);
    return 0;
}

X86HostExport stdcall_export(std::string name, std::uint16_t words, X86HostFunction function)
{
    return {.name = std::move(name),
            .argument_count = words,
            .convention = X86Convention::callee_cleans,
            .function = std::move(function)};
}

}  // namespace

void set_skin_theme(SkinTheme* theme) { current_theme = theme; }

bool register_skin_host()
{
    static const bool registered = [] {
        X86Machine& machine = x86_process_machine();
        if (machine.find_host_module(SKIN_HOST_MODULE_NAME) != 0) return true;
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
