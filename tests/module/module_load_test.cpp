/*
 * Loads fixture images into the module machine and checks, through their exports and the notes
 * DllMain sends to the host, that placing, relocating, importing, attaching, copying and unloading
 * behave as promised. A typical test loads an image, compares the host notes with the expected
 * order of entry calls, runs exports through call_address, then frees the module and looks at what
 * is still reserved. The notes, the attach verdict and the machine's reservations are shared by
 * the whole process, so a test that leaves an image loaded would hold the preferred address
 * against the next one. FreeAtEnd covers that when an assertion returns early.
 */
#include "tests/module/module_fixture.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using testing::ElementsAre;

// DllMain's notes: 0x100 + reason, 0x1000 more when the module handle was not 0.
constexpr std::uint32_t attached = 0x101;
// The detach reason is 0, so only the 0x100 mark remains. Comparing with exactly this value also
// checks the null module handle, since a handle would make it 0x1100.
constexpr std::uint32_t detached = 0x100;

// A pointer-sized value in the machine's memory; 0 when it cannot be read.
ModuleAddress read_address(const ModuleMachine& machine, ModuleAddress at)
{
    std::uint8_t bytes[sizeof(ModuleAddress)] = {};
    if (!machine.read(at, bytes)) return 0;
    ModuleAddress value = 0;
    // Goes from the last byte down, so the value is read as little-endian for both 4-byte and
    // 8-byte addresses: 78 56 34 12 becomes 0x12345678.
    for (std::size_t i = sizeof value; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t expected_hash_ten()
{
    // Starts 1, 33, 1026 and wraps modulo 2^32. Each argument has its own weight, so swapped, lost
    // or shifted arguments change the result, which a plain sum would not show.
    std::uint32_t h = 0;
    for (std::uint32_t a = 1; a <= 10; ++a) h = h * 31 + a;
    return h;
}

// Runs the fixture's exports and checks their results.
void expect_fixture_works(const MemoryModule& module)
{
    EXPECT_EQ(call_address(module.get_proc("add_std"), {2, 3}), 5u);
    EXPECT_EQ(call_address(module.get_proc("sub_cdecl"), {10, 4}), 6u);
    EXPECT_EQ(call_address(module.get_proc("hash_ten"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), expected_hash_ten());
    EXPECT_EQ(call_address(module.get_proc("read_value")), 0x12345678u);  // through a relocated pointer
    // The host doubles 20 to 40 and the fixture's own code adds the last 1, so 41 needs both the
    // import and the return from it to work.
    EXPECT_EQ(call_address(module.get_proc("call_host"), {20}), 41u);     // an import by ordinal
}

using ModuleLoad = ModuleTest;

TEST_F(ModuleLoad, LoadsAtItsPreferredAddressAndUnloads)
{
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ImageBytes image = read_fixture("fixture.dll");
    ASSERT_TRUE(module.load(image));
    EXPECT_EQ(module.base(), fixture_image_base);
    // The header holds the entry point relative to the image base, so the base is added before
    // comparing.
    EXPECT_EQ(module.entry_point(), fixture_image_base + PeBytes(image).u32(PeBytes(image).entry_point()));
    EXPECT_THAT(host_notes(), ElementsAre(attached));  // null module handle, DLL_PROCESS_ATTACH
    expect_fixture_works(module);

    EXPECT_TRUE(module.free());
    EXPECT_EQ(module.base(), 0u);
    EXPECT_EQ(module.entry_point(), 0u);
    EXPECT_THAT(host_notes(), ElementsAre(attached, detached));
    EXPECT_EQ(module_machine().reserved_size(fixture_image_base), 0u);
    // Freeing an empty module succeeds too, and the unchanged notes show that DllMain gets no
    // second detach.
    EXPECT_TRUE(module.free());  // nothing more to do
    EXPECT_THAT(host_notes(), ElementsAre(attached, detached));
}

TEST_F(ModuleLoad, RelocatesWhenItsPreferredAddressIsTaken)
{
    ModuleMachine& machine = module_machine();
    // One occupied page at the start of the preferred range is enough to make the loader choose
    // another place.
    ASSERT_EQ(machine.reserve(fixture_image_base, 0x1000), fixture_image_base);
    MemoryModule module;
    FreeAtEnd cleanup{module};
    bool loaded = module.load(read_fixture("fixture.dll"));
    // Released before the assertion on the load, because a failed ASSERT returns at once and would
    // leave the page taken for later tests.
    machine.release(fixture_image_base);
    ASSERT_TRUE(loaded);
    EXPECT_NE(module.base(), fixture_image_base);
    expect_fixture_works(module);
    // The pointer in the data now holds the value's new address.
    bool relocated_pointer = false;
    std::uint32_t size = machine.reserved_size(module.base());
    // Steps by 4 and not by the pointer size, so an 8-byte pointer at any multiple of 4 is found
    // as well. The bound keeps the whole pointer inside the image.
    for (std::uint32_t rva = 0; rva + sizeof(ModuleAddress) <= size; rva += 4) {
        ModuleAddress pointer = read_address(machine, module.base() + rva);
        // The lower bound is tested first, as the subtraction would wrap for a smaller pointer. An
        // unreadable address came back as 0 and drops out here.
        if (pointer >= module.base() && pointer - module.base() < size && machine.read_u32(pointer) == 0x12345678u) {
            relocated_pointer = true;
        }
    }
    EXPECT_TRUE(relocated_pointer);
}

TEST_F(ModuleLoad, ZeroedDataIsZeroOnEveryLoad)
{
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ImageBytes image = read_fixture("fixture.dll");
    ASSERT_TRUE(module.load(image));
    EXPECT_EQ(call_address(module.get_proc("bump")), 1u);
    EXPECT_EQ(call_address(module.get_proc("bump")), 2u);
    // Loading again unloads first, then starts from the image's bytes.
    ASSERT_TRUE(module.load(image));
    EXPECT_THAT(host_notes(), ElementsAre(attached, detached, attached));
    EXPECT_EQ(call_address(module.get_proc("bump")), 1u);
}

TEST_F(ModuleLoad, RefusedAttachIsDetachedAndReleased)
{
    MemoryModule module;
    EXPECT_FALSE(module.load(read_fixture("refusing.dll")));
    EXPECT_EQ(module.base(), 0u);
    EXPECT_THAT(host_notes(), ElementsAre(0x201u, 0x200u));  // attach refused, then detach
    ModuleMachine& machine = module_machine();
    EXPECT_EQ(machine.reserved_size(refusing_image_base), 0u);
    // Reserving the same address again shows that the range can really be used, not just that its
    // size is reported as 0.
    ASSERT_EQ(machine.reserve(refusing_image_base, 0x1000), refusing_image_base);
    machine.release(refusing_image_base);
}

TEST_F(ModuleLoad, ImageWithoutTheDllBitGetsNoEntryCalls)
{
    PeBytes image(read_fixture("fixture.dll"));
    // Clears only the DLL bit, 0x2000, and keeps the other characteristics. Exports must still be
    // found and callable; only the entry calls at load and unload fall away.
    image.set_u16(image.characteristics(), static_cast<std::uint16_t>(image.u16(image.characteristics()) & ~0x2000u));
    MemoryModule module;
    ASSERT_TRUE(module.load(image.bytes));
    EXPECT_EQ(call_address(module.get_proc("add_std"), {2, 3}), 5u);
    EXPECT_TRUE(module.free());
    EXPECT_TRUE(host_notes().empty());
}

TEST_F(ModuleLoad, ImportsAreOfferedToTheResolverFirst)
{
    std::vector<ResolverOffer>& offers = resolver_offers();
    offers.clear();
    replaced_notes().clear();
    const ModuleAddress resolver = test_resolver();
    ASSERT_NE(resolver, 0u);

    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(read_fixture("fixture.dll"), resolver, 77));
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].library, "test_host.dll");
    EXPECT_EQ(offers[0].function, "host_note");
    EXPECT_EQ(offers[1].library, "test_host.dll");
    EXPECT_EQ(offers[1].function, "3");  // by ordinal: the ordinal as a decimal text
    EXPECT_EQ(offers[0].value, 77u);
    EXPECT_EQ(offers[1].value, 77u);
    EXPECT_THAT(replaced_notes(), ElementsAre(attached));
    EXPECT_TRUE(host_notes().empty());
    // The resolver answered 0 for the ordinal, so the loader fell back to test_host.dll and the
    // call still gives 2 * 20 + 1.
    EXPECT_EQ(call_address(module.get_proc("call_host"), {20}), 41u);
}

TEST_F(ModuleLoad, UnresolvedImportsFailTheLoadAndReleaseTheMemory)
{
    struct Case {
        const char* what;
        std::string_view from;
        std::string_view to;
    };
    const Case cases[] = {
        {"unknown library", "test_host.dll", "test_hosx.dll"},
        {"unknown function", "host_note", "host_notx"},
    };
    for (const auto& c : cases) {
        PeBytes image(read_fixture("fixture.dll"));
        std::size_t at = image.find(c.from);
        // Overwrites the name in place. Both texts of a case have the same length, so no offset in
        // the image moves and only the import lookup can fail.
        std::copy(c.to.begin(), c.to.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        MemoryModule module;
        EXPECT_FALSE(module.load(image.bytes)) << c.what;
        EXPECT_EQ(module.base(), 0u) << c.what;
        EXPECT_EQ(module_machine().reserved_size(fixture_image_base), 0u) << c.what;
        // No note at all means that the entry point was not called: the imports are settled before
        // any code of the image runs.
        EXPECT_TRUE(host_notes().empty()) << c.what;
    }
}

TEST_F(ModuleLoad, CopiesShareTheImageAndDestroyLeavesItLoaded)
{
    MemoryModule keeper;
    FreeAtEnd cleanup{keeper};
    {
        MemoryModule module;
        ASSERT_TRUE(module.load(read_fixture("fixture.dll")));
        // The copy refers to the same loaded image. When module goes out of scope without free(),
        // nothing is unloaded, and keeper alone can still run and free it.
        keeper = module.copy();
        EXPECT_EQ(keeper.base(), module.base());
    }
    EXPECT_EQ(keeper.base(), fixture_image_base);
    EXPECT_NE(module_machine().reserved_size(fixture_image_base), 0u);
    EXPECT_THAT(host_notes(), ElementsAre(attached));
    expect_fixture_works(keeper);
    EXPECT_TRUE(keeper.free());
    EXPECT_THAT(host_notes(), ElementsAre(attached, detached));
}

TEST_F(ModuleLoad, CallAddressLeavesTheStackAsItWasForBothConventions)
{
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(read_fixture("fixture.dll")));
    ModuleAddress esp_probe = module.get_proc("current_esp");
    ModuleAddress stdcall_function = module.get_proc("add_std");
    ModuleAddress cdecl_function = module.get_proc("sub_cdecl");
    // The stack pointer seen by an export before the other calls. On x86 a stdcall function
    // removes its arguments itself and a cdecl function leaves them to the caller, so a mix-up
    // would shift this value by 8 bytes for each two-argument call, and three rounds would add up.
    ModuleWord esp = call_address(esp_probe);
    ASSERT_NE(esp, 0u);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(call_address(stdcall_function, {40, 2}), 42u);
        EXPECT_EQ(call_address(esp_probe), esp);
        EXPECT_EQ(call_address(cdecl_function, {40, 2}), 38u);
        EXPECT_EQ(call_address(esp_probe), esp);
    }
    // Missing values are 0; more than ten are refused.
    EXPECT_EQ(call_address(stdcall_function, {7}), 7u);
    const ModuleWord eleven[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(call_address(stdcall_function, eleven), 0u);
}

}  // namespace
