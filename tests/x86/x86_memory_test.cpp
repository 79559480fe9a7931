#include "platform/x86/x86_machine.h"
#include "tests/x86/machine_code.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(X86Memory, ReservationsArePageRangesThatMayNotOverlap)
{
    ModuleMachine machine;
    // At an address: from its page start to the page end after address + size.
    EXPECT_EQ(machine.reserve(0x10000800, 0x1000), 0x10000000u);
    EXPECT_EQ(machine.reserved_size(0x10000000), 0x2000u);
    EXPECT_EQ(machine.reserved_size(0x10001000), 0u);  // not a reservation's start

    struct Case {
        X86Address address;
        std::uint32_t size;
    };
    const Case refused[] = {
        {0x10001000, 0x1000},                    // inside the first
        {0x0FFFF000, 0x2000},                    // runs into it
        {0x10000000, 0},                         // empty
        {0x00001000, 0x1000},                    // below the lowest address
        {x86_highest_address - 0x1000, 0x2000},  // into the machine's stack
        {0xFFFFF000, 0x2000},                    // past the end of the address space
    };
    for (const auto& c : refused) {
        EXPECT_EQ(machine.reserve(c.address, c.size), 0u) << std::hex << c.address << " + " << c.size;
    }
    EXPECT_EQ(machine.reserve(0x10002000, 0x1000), 0x10002000u);  // right after it is free
}

TEST(X86Memory, AnywhereTakesTheLowestFreeGranule)
{
    ModuleMachine machine;
    X86Address first = machine.reserve(0, 0x1800);
    EXPECT_EQ(first, x86_lowest_address);
    EXPECT_EQ(machine.reserved_size(first), 0x2000u);
    // The next one starts at the next 64 KiB boundary, not right after the first.
    X86Address second = machine.reserve(0, 0x1000);
    EXPECT_EQ(second, first + x86_allocation_granularity);
    // A gap left by a release is reused.
    ASSERT_TRUE(machine.release(first));
    EXPECT_EQ(machine.reserve(0, 0x3000), first);
    // Larger than any gap: placed after every reservation.
    EXPECT_EQ(machine.reserve(0, 0x20000), second + x86_allocation_granularity);
    EXPECT_EQ(machine.reserve(0, 0x80000000u), 0u);
}

TEST(X86Memory, ReleaseTakesWholeReservationsOnly)
{
    ModuleMachine machine;
    X86Address at = machine.reserve(0x20000000, 0x3000);
    ASSERT_EQ(at, 0x20000000u);
    X86Address other = machine.reserve(0, 0x1800);
    ASSERT_NE(other, 0u);
    EXPECT_EQ(machine.reserved_total(), 0x5000u);
    EXPECT_FALSE(machine.release(at + 0x1000));
    EXPECT_FALSE(machine.release(0x30000000));
    EXPECT_EQ(machine.reserved_total(), 0x5000u);
    EXPECT_TRUE(machine.release(at));
    EXPECT_FALSE(machine.release(at));
    EXPECT_EQ(machine.reserved_size(at), 0u);
    EXPECT_EQ(machine.reserved_total(), 0x2000u);
    std::uint8_t byte = 0;
    EXPECT_FALSE(machine.read(at, std::span(&byte, 1)));
}

TEST(X86Memory, FreshMemoryIsZeroAlsoAfterReuse)
{
    ModuleMachine machine;
    X86Address at = machine.reserve(0x20000000, 0x2000);
    std::array<std::uint8_t, 0x2000> bytes{};
    bytes.fill(0xAB);
    ASSERT_TRUE(machine.read(at, bytes));
    for (auto b : bytes) ASSERT_EQ(b, 0);

    bytes.fill(0x5A);
    ASSERT_TRUE(machine.write(at, bytes));
    ASSERT_TRUE(machine.release(at));
    ASSERT_EQ(machine.reserve(0x20000000, 0x2000), at);
    ASSERT_TRUE(machine.read(at, bytes));
    for (auto b : bytes) ASSERT_EQ(b, 0);
}

TEST(X86Memory, ReadAndWriteStayInsideMappedMemory)
{
    ModuleMachine machine;
    X86Address at = machine.reserve(0x20000000, 0x1000);
    ASSERT_TRUE(machine.write_u32(at + 0xFFC, 0x11223344));
    EXPECT_EQ(machine.read_u32(at + 0xFFC), 0x11223344u);
    // Crossing the end of the reservation.
    EXPECT_FALSE(machine.write_u32(at + 0xFFE, 1));
    EXPECT_FALSE(machine.read_u32(at + 0xFFE));
    EXPECT_FALSE(machine.read_u32(0x30000000));
    EXPECT_FALSE(machine.read_u32(0xFFFFFFFE));

    // The thunks are the machine's own.
    std::uint32_t module = machine.add_host_module("h", {{.name = "f", .function = [](auto&, auto) { return 0u; }}});
    X86Address thunk = machine.host_proc(module, "f");
    ASSERT_NE(thunk, 0u);
    EXPECT_TRUE(machine.read_u32(thunk));
    EXPECT_FALSE(machine.write_u32(thunk, 0x90909090));
}

TEST(X86Memory, CStringsEndAtTheirZeroWithinTheLimit)
{
    ModuleMachine machine;
    X86Address at = machine.reserve(0x20000000, 0x1000);
    const std::string text = "SkinH_AttachRes";
    ASSERT_TRUE(
        machine.write(at + 0x10, std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1)));
    EXPECT_EQ(machine.read_c_string(at + 0x10), text);
    EXPECT_EQ(machine.read_c_string(at + 0x10, text.size() + 1), text);
    EXPECT_FALSE(machine.read_c_string(at + 0x10, text.size()));
    EXPECT_EQ(machine.read_c_string(at + 0x11 + text.size()), "");

    // No zero before the end of mapped memory.
    std::vector<std::uint8_t> filler(0x40, 'x');
    ASSERT_TRUE(machine.write(at + 0x1000 - filler.size(), filler));
    EXPECT_FALSE(machine.read_c_string(at + 0x1000 - filler.size()));
}

}  // namespace
