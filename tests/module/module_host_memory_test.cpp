#include "tests/module/module_fixture.h"

#include "client/skin/skin_host.h"
#include "common/module/host_allocations.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr std::uint32_t mib = 1u << 20;
constexpr std::uint32_t hoard_block = 64 * mib;  // what hoarding.dll's entry point asks for, eight times

// hoarding.dll's notes: 0x300 + the blocks its entry point got, 0x400 + any later reason.
constexpr std::uint32_t got(std::uint32_t blocks) { return 0x300 + blocks; }
constexpr std::uint32_t detached = 0x400;

// hoarding.dll on the skin host's allocator, and the module machine's
// use before the test to compare with.
class HostMemory : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        ASSERT_TRUE(register_skin_host());
        ASSERT_EQ(live_host_allocations().blocks, 0u);
        reserved_before = machine.reserved_total();
    }
    void TearDown() override { set_host_allocation_cap(default_host_allocation_cap); }

    // No live block, and no more reserved than before the test.
    void expect_all_given_back() const
    {
        EXPECT_EQ(live_host_allocations().blocks, 0u);
        EXPECT_EQ(live_host_allocations().bytes, 0u);
        EXPECT_EQ(machine.reserved_total(), reserved_before);
    }

    ModuleMachine& machine = module_machine();
    std::uint64_t reserved_before = 0;
    ImageBytes hoarder = read_fixture("hoarding.dll");
};

TEST_F(HostMemory, AFailedLoadGivesBackEverythingItsEntryPointTook)
{
    struct Case {
        std::uint64_t cap;
        std::uint32_t granted;
    };
    const Case cases[] = {
        {default_host_allocation_cap, 1},  // the cap ends the hoarding after one block
        {8ull * hoard_block, 8},           // with room for all 512 MiB, all of it still goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << c.cap);
        host_notes().clear();
        set_host_allocation_cap(c.cap);
        attach_verdict() = 0;
        MemoryModule module;
        EXPECT_FALSE(module.load(hoarder));
        EXPECT_EQ(module.base(), 0u);
        EXPECT_THAT(host_notes(), ElementsAre(got(c.granted), detached));
        expect_all_given_back();
    }
}

TEST_F(HostMemory, UnloadingGivesBackWhatTheModuleStillHolds)
{
    set_host_allocation_cap(hoard_block + 2 * mib);
    MemoryModule module;
    FreeAtEnd cleanup{module};
    ASSERT_TRUE(module.load(hoarder));
    EXPECT_THAT(host_notes(), ElementsAre(got(1)));
    const ModuleAddress take = module.get_proc("take"), give_back = module.get_proc("give_back");

    const ModuleAddress first = call_address(take, {mib});
    ASSERT_NE(first, 0u);
    EXPECT_EQ(call_address(take, {2 * mib}), 0u) << "64 + 1 + 2 MiB is over the cap";
    call_address(give_back, {first});
    EXPECT_EQ(machine.reserved_size(first), 0u);
    const ModuleAddress second = call_address(take, {2 * mib});
    ASSERT_NE(second, 0u) << "what was given back counts no more";

    EXPECT_TRUE(module.free());
    EXPECT_THAT(host_notes(), ElementsAre(got(1), detached));
    EXPECT_EQ(machine.reserved_size(second), 0u);
    expect_all_given_back();
}

TEST_F(HostMemory, EachModuleGivesBackOnlyItsOwnBlocks)
{
    set_host_allocation_cap(hoard_block);
    MemoryModule first, second;
    FreeAtEnd free_first{first}, free_second{second};
    ASSERT_TRUE(first.load(hoarder));
    ASSERT_TRUE(second.load(hoarder));  // elsewhere; the cap leaves its entry point nothing
    EXPECT_THAT(host_notes(), ElementsAre(got(1), got(0)));

    set_host_allocation_cap(hoard_block + mib);
    const ModuleAddress kept = call_address(second.get_proc("take"), {mib});
    ASSERT_NE(kept, 0u);
    call_address(second.get_proc("give_back"), {first.base()});   // an image is no block
    call_address(second.get_proc("give_back"), {kept + 0x1000});  // nor is a point inside one
    EXPECT_NE(machine.reserved_size(first.base()), 0u);
    EXPECT_NE(machine.reserved_size(kept), 0u);

    EXPECT_TRUE(first.free());
    EXPECT_NE(machine.reserved_size(kept), 0u) << "the other module's block went with it";
    EXPECT_EQ(live_host_allocations().blocks, 1u);
    EXPECT_TRUE(second.free());
    expect_all_given_back();
}

}  // namespace
