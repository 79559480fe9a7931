/*
 * Keeps the books for memory that modules request: which images are loaded, which blocks are live,
 * and whose code is running. call_owned_by sets the running owner around a call,
 * allocate_host_block stamps it on each new block, and drop_loaded_image uses it to free what the
 * image left behind. All of this sits in one shared registry without locking.
 */
#include "common/module/host_allocations.h"

#include "common/module/module_ownership.h"

#include <iterator>
#include <map>
#include <utility>

using namespace module_detail;

namespace {

struct Block {
    ModuleAddress owner = 0;
    std::uint32_t size = 0;
};

struct Registry {
    std::map<ModuleAddress, std::uint32_t> images;  // base -> size
    std::map<ModuleAddress, Block> blocks;          // start -> block
    std::uint64_t live_bytes = 0;
    std::uint64_t cap = default_host_allocation_cap;
    ModuleAddress running_owner = 0;
};

Registry& registry()
{
    static Registry state;
    return state;
}

// Invalidates the iterator, so a caller that is walking the map must step on first.
void release_block(std::map<ModuleAddress, Block>::iterator block)
{
    Registry& state = registry();
    module_machine().release(block->first);
    state.live_bytes -= block->second.size;
    state.blocks.erase(block);
}

}  // namespace

ModuleAddress allocate_host_block(std::uint32_t size)
{
    Registry& state = registry();
    // Rounded up to whole pages in 64 bits, so a size near 2^32 cannot wrap and slip under the
    // cap.
    const std::uint64_t pages = (std::uint64_t{size} + ModuleMachine::page_size - 1) / ModuleMachine::page_size;
    if (size == 0 || state.live_bytes + pages * ModuleMachine::page_size > state.cap) return 0;
    ModuleMachine& machine = module_machine();
    const ModuleAddress block = machine.reserve(0, size);
    if (block == 0) return 0;
    // The reserved size is both charged and stored, so release subtracts exactly what was added.
    const std::uint32_t reserved = machine.reserved_size(block);
    state.blocks[block] = {state.running_owner, reserved};
    state.live_bytes += reserved;
    return block;
}

bool free_host_block(ModuleAddress block)
{
    // Only an exact start address matches.
    auto found = registry().blocks.find(block);
    if (found == registry().blocks.end()) return false;
    release_block(found);
    return true;
}

HostAllocationTotals live_host_allocations() { return {registry().blocks.size(), registry().live_bytes}; }

void set_host_allocation_cap(std::uint64_t bytes) { registry().cap = bytes; }

std::uint64_t host_allocation_cap() { return registry().cap; }

namespace module_detail {

void add_loaded_image(ModuleAddress base, std::uint32_t size) { registry().images[base] = size; }

void drop_loaded_image(ModuleAddress base)
{
    Registry& state = registry();
    for (auto block = state.blocks.begin(); block != state.blocks.end();) {
        auto next = std::next(block);
        if (block->second.owner == base) release_block(block);
        block = next;
    }
    state.images.erase(base);
}

// The candidate is the last image starting at or below the address. For base 0x10000 and size
// 0x3000, 0x12FFF lies inside, while 0x13000 gives 0.
ModuleAddress image_holding(ModuleAddress address)
{
    const auto& images = registry().images;
    auto after = images.upper_bound(address);
    if (after == images.begin()) return 0;
    auto image = std::prev(after);
    return address - image->first < image->second ? image->first : 0;
}

ModuleCallResult call_owned_by(ModuleAddress owner, ModuleAddress function, const std::array<ModuleWord, 10>& words)
{
    // The outer owner comes back afterwards: a call made from inside a host
    // function is refused as busy and must leave the running call's owner in place.
    ModuleAddress& running = registry().running_owner;
    const ModuleAddress outer = std::exchange(running, owner);
    ModuleCallResult result = module_machine().call(function, words);
    running = outer;
    return result;
}

}  // namespace module_detail
