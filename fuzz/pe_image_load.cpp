// The module loader on PE32 images from outside bytes: the header checks and
// the size to reserve, then (for images small enough to reserve) a whole load
// onto the emulated CPU with relocations, imports and exports, export lookups
// and the unload. Header reads agree with the bytes; a load gives a module or
// nothing, never a crash, and an unload of an image with intact headers leaves
// nothing behind.
//
// Flags: bit 0 keeps the image's DLL bit, so that its entry point runs on the
// emulated CPU (under a short time limit); otherwise the bit is cleared and
// the image loads without any call into it. Bit 1 gives the load an import
// resolver: the fuzz host module's first export. The rest of the input is the
// image. Imports resolve against the host module "test_host.dll" (host_note,
// and ordinal 3), the one the loader's test fixtures import from.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "common/module/memory_module.h"
#include "common/module/pe_format.h"
#include "fuzz/fuzz_input.h"
#include "platform/x86/x86_machine.h"

namespace {

using namespace module_detail;

// Larger images are checked for their headers only: reserving and copying
// them would measure the host's memory, not the loader.
constexpr std::uint32_t largest_loaded_image = 4u << 20;

ModuleMachine& machine()
{
    static ModuleMachine& process_machine = []() -> ModuleMachine& {
        ModuleMachine& m = module_machine();
        m.set_time_limit(std::chrono::milliseconds(20));
        const auto identity = [](ModuleMachine&, std::span<const std::uint32_t> words) { return words[0]; };
        m.add_host_module("test_host.dll", {{.name = "host_note", .argument_count = 1, .function = identity},
                                            {.name = "", .ordinal = 3, .argument_count = 1, .function = identity}});
        return m;
    }();
    return process_machine;
}

void check_headers(std::span<const std::uint8_t> image, const ImageHeaders& headers)
{
    fuzz::check(image.size() >= dos_header_size && le16(image.data()) == dos_magic, "headers read without MZ");
    fuzz::check(headers.headers_size() <= image.size(), "section table past the image's end");
    fuzz::check(headers.nt.signature == pe_signature, "headers read without PE");
    fuzz::check((headers.nt.characteristics & executable_image) != 0, "headers read without the executable bit");
    fuzz::check(headers.sections.size() == headers.nt.number_of_sections, "section count differs");

    const std::uint32_t size = size_to_reserve(headers);
    if (size == 0) return;
    fuzz::check(size >= headers.nt.size_of_image, "reserve below SizeOfImage");
    for (const auto& section : headers.sections) {
        const std::uint64_t extent =
            std::uint64_t{section.virtual_address} + std::max(section.virtual_size, section.size_of_raw_data);
        fuzz::check(extent <= size, "a section reaches past the size to reserve");
    }
}

// The image's headers in emulated memory still carry "MZ" and "PE".
bool headers_intact(const ModuleMachine& emulated, std::uint32_t base)
{
    std::uint8_t dos[dos_header_size];
    std::uint8_t signature[4];
    if (!emulated.read(base, dos) || le16(dos) != dos_magic) return false;
    return emulated.read(base + le32(dos + e_lfanew_offset), signature) && le32(signature) == pe_signature;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::vector<std::uint8_t> image(data + 1, data + size);

    const auto headers = read_image_headers(image);
    if (headers) {
        check_headers(image, *headers);
        if (!(flags & 1)) {
            // Characteristics lie 22 bytes into the NT headers.
            image[headers->e_lfanew + 23] &= static_cast<std::uint8_t>(~(dll_image >> 8));
        }
    }
    if (headers && size_to_reserve(*headers) > largest_loaded_image) return 0;

    ModuleMachine& emulated = machine();
    const std::uint32_t resolver =
        (flags & 2) ? emulated.host_proc(emulated.find_host_module("test_host.dll"), "host_note") : 0;
    MemoryModule module;
    const bool loaded = module.load(image, resolver, 0);
    fuzz::check(loaded == (module.base() != 0), "load result and base disagree");
    if (!headers) fuzz::check(!loaded, "an image without valid headers loaded");
    if (!loaded) return 0;

    const std::uint32_t base = module.base();
    fuzz::check(emulated.reserved_size(base) >= size_to_reserve(*headers), "less memory than the image needs");
    for (const char* name : {"1", "2", "DllMain", "SkinH_AttachRes", "", "4294967297"}) (void)module.get_proc(name);
    if (module.free()) {
        fuzz::check(module.base() == 0 && emulated.reserved_size(base) == 0, "unload left the memory reserved");
    } else {
        // Only an image whose headers in memory lost "MZ" or "PE" (to its relocations
        // or its own code) is not unloaded.
        fuzz::check(!headers_intact(emulated, base), "unload refused an intact image");
        emulated.release(base);
    }
    return 0;
}
