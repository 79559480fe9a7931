// What only the native loader does: have the system load the libraries an
// image imports from, and give each section the page access its flags ask for.

#include "tests/module/module_fixture.h"

#include <string>

namespace {

using ModuleNative = ModuleTest;

TEST_F(ModuleNative, ImportsFromASystemLibrary)
{
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(read_fixture("system.dll")));
    const std::string text = "twelve bytes";
    // The address of the test's own string can be passed as it is, because a natively loaded
    // module runs in the same address space. The string must live until the call returns.
    EXPECT_EQ(call_address(module.get_proc("text_length"), {reinterpret_cast<ModuleWord>(text.c_str())}), 12u);
}

TEST_F(ModuleNative, SectionsGetThePageAccessTheirFlagsAskFor)
{
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(read_fixture("system.dll")));
    ModuleMachine& machine = module_machine();
    struct Case {
        const char* export_name;
        bool writable;
    };
    // One export from each kind of section: code, read-only data and writable data. Only the last
    // may accept a write.
    const Case cases[] = {{"text_length", false}, {"constant_text", false}, {"written_value", true}};
    for (const auto& c : cases) {
        const ModuleAddress address = module.get_proc(c.export_name);
        ASSERT_NE(address, 0u) << c.export_name;
        std::uint8_t byte = 0;
        EXPECT_TRUE(machine.read(address, {&byte, 1})) << c.export_name;
        // Writes back the byte just read, so a write that succeeds leaves the module's contents
        // unchanged.
        EXPECT_EQ(machine.write(address, std::span<const std::uint8_t>(&byte, 1)), c.writable) << c.export_name;
    }
    std::uint8_t byte = 0;
    EXPECT_FALSE(machine.write(module.base(), std::span<const std::uint8_t>(&byte, 1))) << "headers";
}

TEST_F(ModuleNative, AnImportFromAMissingSystemLibraryFailsTheLoad)
{
    PeBytes image(read_fixture("system.dll"));
    const std::size_t at = image.find("kernel32.dll");
    image.bytes.at(at) = 'x';  // "xernel32.dll"
    // The total is compared instead of the size at one address, so memory left behind anywhere is
    // noticed, wherever the loader had put the image.
    const std::uint64_t reserved_before = module_machine().reserved_total();
    MemoryModule module;
    EXPECT_FALSE(module.load(image.bytes));
    EXPECT_EQ(module_machine().reserved_total(), reserved_before);
}

}  // namespace
