#include "common/module/host_allocations.h"

#include "common/module/module_ownership.h"

#include <iterator>
#include <map>
#include <utility>

using namespace module_detail;

namespace {

struct Block {
    X86Address owner = 0;
    std::uint32_t size = 0;
};

struct Registry {
    std::map<X86Address, std::uint32_t> images;  // base -> size
    std::map<X86Address, Block> blocks;          // start -> block
    std::uint64_t live_bytes = 0;
    std::uint64_t cap = default_host_allocation_cap;
    X86Address running_owner = 0;
};

Registry& registry()
{
    static Registry state;
    return state;
}

void release_block(std::map<X86Address, Block>::iterator block)
{
    Registry& state = registry();
    x86_process_machine().release(block->first);
    state.live_bytes -= block->second.size;
    state.blocks.erase(block);
}

}  // namespace

X86Address allocate_host_block(std::uint32_t size)
{
    Registry& state = registry();
    const std::uint64_t pages = (std::uint64_t{size} + X86Machine::page_size - 1) / X86Machine::page_size;
    if (size == 0 || state.live_bytes + pages * X86Machine::page_size > state.cap) return 0;
    X86Machine& machine = x86_process_machine();
    const X86Address block = machine.reserve(0, size);
    if (block == 0) return 0;
    const std::uint32_t reserved = machine.reserved_size(block);
    state.blocks[block] = {state.running_owner, reserved};
    state.live_bytes += reserved;
    return block;
}

bool free_host_block(X86Address block)
{
    auto found = registry().blocks.find(block);
    if (found == registry().blocks.end()) return false;
    release_block(found);
    return true;
}

HostAllocationTotals live_host_allocations() { return {registry().blocks.size(), registry().live_bytes}; }

void set_host_allocation_cap(std::uint64_t bytes) { registry().cap = bytes; }

std::uint64_t host_allocation_cap() { return registry().cap; }

namespace module_detail {

void add_loaded_image(X86Address base, std::uint32_t size) { registry().images[base] = size; }

void drop_loaded_image(X86Address base)
{
    Registry& state = registry();
    for (auto block = state.blocks.begin(); block != state.blocks.end();) {
        auto next = std::next(block);
        if (block->second.owner == base) release_block(block);
        block = next;
    }
    state.images.erase(base);
}

X86Address image_holding(X86Address address)
{
    const auto& images = registry().images;
    auto after = images.upper_bound(address);
    if (after == images.begin()) return 0;
    auto image = std::prev(after);
    return address - image->first < image->second ? image->first : 0;
}

X86CallResult call_owned_by(X86Address owner, X86Address function, const std::array<std::uint32_t, 10>& words)
{
    // The outer owner comes back afterwards: a call made from inside a host
    // function is refused as busy and must leave the running call's owner in place.
    X86Address& running = registry().running_owner;
    const X86Address outer = std::exchange(running, owner);
    X86CallResult result = x86_process_machine().call(function, words);
    running = outer;
    return result;
}

}  // namespace module_detail
