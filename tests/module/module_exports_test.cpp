#include "tests/module/module_fixture.h"

namespace {

using ModuleExports = ModuleTest;

TEST_F(ModuleExports, NamesAndDecimalOrdinalsFindTheirExports)
{
    MemoryModule module;
    EXPECT_EQ(module.get_proc("add_std"), 0u);  // nothing loaded
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(read_fixture("fixture.dll")));

    // fixture_dll.def: add_std @1, sub_cdecl @2, ... current_esp @7, nothing at 8,
    // secret_seven @9 without a name.
    ModuleAddress add_std = module.get_proc("add_std");
    ASSERT_NE(add_std, 0u);
    EXPECT_GT(add_std, module.base());
    EXPECT_EQ(module.get_proc("1"), add_std);
    EXPECT_EQ(module.get_proc("2"), module.get_proc("sub_cdecl"));
    EXPECT_EQ(module.get_proc("7"), module.get_proc("current_esp"));
    for (const char* name : {"sub_cdecl", "hash_ten", "read_value", "bump", "call_host", "current_esp"}) {
        EXPECT_NE(module.get_proc(name), 0u) << name;
    }
    ModuleAddress secret = module.get_proc("9");
    ASSERT_NE(secret, 0u);
    EXPECT_EQ(call_address(secret), 7u);

    const char* missing[] = {
        "secret_seven",  // exported without a name
        "8",             // a hole in the address table
        "10",            // past the last ordinal
        "0",             // below the ordinal base
        "-1",
        "01",       // not written back as itself: a name, and none matches
        "Add_std",  // names are case-sensitive
        "add_st",
        "add_stdx",
        "",
        "DllMain@12",
    };
    for (const char* name : missing) EXPECT_EQ(module.get_proc(name), 0u) << '"' << name << '"';

    ASSERT_TRUE(module.free());
    EXPECT_EQ(module.get_proc("add_std"), 0u);
}

TEST_F(ModuleExports, NamesAreWalkedFromTheFirstNameOnward)
{
    // Only the first entry of the name address table is read: the rest may point
    // anywhere without changing the result.
    PeBytes image(read_fixture("fixture.dll"));
    std::size_t directory = image.file_offset(image.u32(image.directory(export_directory)));
    std::size_t names = image.file_offset(image.u32(directory + 32));
    std::uint32_t count = image.u32(directory + 24);
    ASSERT_GT(count, 2u);
    for (std::uint32_t i = 1; i < count; ++i) image.set_u32(names + 4 * i, 0x7FFFFFF0);

    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(image.bytes));
    for (const char* name : {"add_std", "bump", "sub_cdecl"}) EXPECT_NE(module.get_proc(name), 0u) << name;

    // The first entry decides where the walk starts.
    PeBytes shifted(read_fixture("fixture.dll"));
    shifted.set_u32(names, shifted.u32(names) + 1);  // "dd_std", "bump", ...: ordinals now mismatched
    MemoryModule other;
    FreeAtEnd other_cleanup{other};
    module.free();
    ASSERT_TRUE(other.load(shifted.bytes));
    EXPECT_EQ(other.get_proc("add_std"), 0u);
    EXPECT_NE(other.get_proc("dd_std"), 0u);
}

TEST_F(ModuleExports, ExportTablesOutsideTheImageFindNothing)
{
    constexpr std::size_t whole_directory = SIZE_MAX;
    struct Case {
        const char* what;
        std::size_t field;  // offset in the export directory, or the directory's own address
        std::uint32_t value;
        bool ordinals_found;  // lookups by ordinal do not read the name tables
    };
    const Case cases[] = {
        {"directory outside", whole_directory, 0x7FFFFFF0, false},
        {"functions outside", 28, 0x7FFFFFF0, false},
        {"names outside", 32, 0x7FFFFFF0, true},
        {"name ordinals outside", 36, 0x7FFFFFF0, true},
        {"huge name count", 24, 0xFFFFFFFF, true},  // walks on through zeroed memory to the end
    };
    for (const auto& c : cases) {
        PeBytes image(read_fixture("fixture.dll"));
        std::size_t directory_entry = image.directory(export_directory);
        if (c.field == whole_directory) {
            image.set_u32(directory_entry, c.value);
        } else {
            image.set_u32(image.file_offset(image.u32(directory_entry)) + c.field, c.value);
        }
        MemoryModule module;
        FreeAtEnd cleanup{module};
        ASSERT_TRUE(module.load(image.bytes)) << c.what;
        EXPECT_EQ(module.get_proc("no_such_export"), 0u) << c.what;
        EXPECT_EQ(module.get_proc("1") != 0, c.ordinals_found) << c.what;
    }
}

}  // namespace
