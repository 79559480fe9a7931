/*
 * Checks that loading a damaged image fails and leaves no trace. A table pairs a label with a
 * function that damages the bytes of fixture.dll; each round loads the result and then looks at
 * the module's base, its exports, the machine's reserved memory and the notes from the entry
 * point. A second test loads a good image first and shows that a failing load unloads it. The
 * notes and the machine outlive a single round, so what one round leaves there can affect the
 * next.
 */
#include "tests/module/module_fixture.h"

#include <functional>

namespace {

using ModuleBrokenImage = ModuleTest;

struct Breakage {
    const char* what;
    std::function<void(PeBytes&)> apply;
};

// The first block of the relocation directory, as a file offset.
std::size_t first_relocation_block(const PeBytes& image)
{
    // The directory entry starts with an address relative to the loaded image, but the bytes
    // edited here are laid out as in the file, so it must be translated first.
    return image.file_offset(image.u32(image.directory(relocation_directory)));
}

std::size_t first_import_descriptor(const PeBytes& image)
{
    return image.file_offset(image.u32(image.directory(import_directory)));
}

TEST_F(ModuleBrokenImage, LoadFailsLeavingNothingBehind)
{
    const Breakage breakages[] = {
        {"fewer than 64 bytes", [](PeBytes& i) { i.bytes.resize(63); }},
        {"no MZ", [](PeBytes& i) { i.bytes[1] = 'Y'; }},
        {"e_lfanew past the end",
         [](PeBytes& i) { i.set_u32(0x3C, static_cast<std::uint32_t>(i.bytes.size() - 100)); }},
        {"negative e_lfanew", [](PeBytes& i) { i.set_u32(0x3C, 0xFFFFFFF0); }},
        {"headers cut short", [](PeBytes& i) { i.bytes.resize(i.nt() + i.nt_headers_size() - 1); }},
        {"no PE signature", [](PeBytes& i) { i.bytes[i.nt() + 1] = 'X'; }},
        {"executable bit clear",
         [](PeBytes& i) {
             // Clears only bit 1, the PE flag for an executable image, and keeps the other flags.
             i.set_u16(i.characteristics(), static_cast<std::uint16_t>(i.u16(i.characteristics()) & ~2u));
         }},
        {"section table past the end", [](PeBytes& i) { i.set_u16(i.number_of_sections(), 0xFFFF); }},
        {"section data past the end",
         [](PeBytes& i) { i.set_u32(i.section(0) + 20, static_cast<std::uint32_t>(i.bytes.size() - 16)); }},
        {"section data offset overflowing", [](PeBytes& i) { i.set_u32(i.section(0) + 20, 0xFFFFFF00); }},
        {"section alignment 0", [](PeBytes& i) { i.set_u32(i.section_alignment(), 0); }},
        {"image larger than the address space", [](PeBytes& i) { i.set_u32(i.size_of_image(), 0xFFFFF000); }},
        {"section beyond 4 GiB", [](PeBytes& i) { i.set_u32(i.section(0) + 12, 0xFFFFF000); }},
        {"import directory outside", [](PeBytes& i) { i.set_u32(i.directory(import_directory), 0x7FFFFFF0); }},
        {"import library name outside", [](PeBytes& i) { i.set_u32(first_import_descriptor(i) + 12, 0x7FFFFFF0); }},
        {"import address table outside", [](PeBytes& i) { i.set_u32(first_import_descriptor(i) + 16, 0x7FFFFFF0); }},
        {"import name outside",
         [](PeBytes& i) {
             std::size_t table = i.file_offset(i.u32(first_import_descriptor(i) + 16));
             // In a 32-bit image a set top bit would mean import by ordinal. 0x7FFFFFF0 leaves it
             // clear, so the entry still counts as the address of a name.
             i.set_u32(table, 0x7FFFFFF0);
         }},
        {"relocation directory outside", [](PeBytes& i) { i.set_u32(i.directory(relocation_directory), 0x7FFFFFF0); }},
        {"relocation block shorter than its header", [](PeBytes& i) { i.set_u32(first_relocation_block(i) + 4, 4); }},
        {"relocation block of size 0", [](PeBytes& i) { i.set_u32(first_relocation_block(i) + 4, 0); }},
        {"relocation block longer than the image",
         [](PeBytes& i) { i.set_u32(first_relocation_block(i) + 4, 0xFFFFFFF8); }},
        {"relocation target outside", [](PeBytes& i) { i.set_u32(first_relocation_block(i), 0x7FFFF000); }},
        {"entry point outside", [](PeBytes& i) { i.set_u32(i.entry_point(), 0x7FFFFFF0); }},
    };
    ModuleMachine& machine = module_machine();
    for (const auto& breakage : breakages) {
        // Read again for each row, so that the damage of one row does not add to the next.
        PeBytes image(read_fixture("fixture.dll"));
        breakage.apply(image);
        const std::uint64_t reserved_before = machine.reserved_total();
        MemoryModule module;
        EXPECT_FALSE(module.load(image.bytes)) << breakage.what;
        EXPECT_EQ(module.base(), 0u) << breakage.what;
        EXPECT_EQ(module.get_proc("add_std"), 0u) << breakage.what;
        EXPECT_EQ(machine.reserved_size(fixture_image_base), 0u) << breakage.what;
        // The check at the preferred base misses memory reserved elsewhere; comparing the totals
        // catches that too.
        EXPECT_EQ(machine.reserved_total(), reserved_before) << breakage.what << ": memory left reserved";
        EXPECT_TRUE(host_notes().empty()) << breakage.what << ": the entry point ran";
    }
}

TEST_F(ModuleBrokenImage, FailedLoadUnloadsWhatWasLoaded)
{
    MemoryModule module;
    ASSERT_TRUE(module.load(read_fixture("fixture.dll")));
    EXPECT_FALSE(module.load(ImageBytes(10, 0)));
    EXPECT_EQ(module.base(), 0u);
    EXPECT_EQ(module_machine().reserved_size(fixture_image_base), 0u);
    // Checked while the module still exists, so the second note has to come from the failed load
    // and not from the destructor.
    EXPECT_EQ(host_notes(), (std::vector<std::uint32_t>{0x101, 0x100}));
}

}  // namespace
