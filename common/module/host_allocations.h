#pragma once
// Memory that loaded modules ask the host for while they run: a host module's
// allocation import (such as the skin host's host_alloc) takes its blocks from
// here. Each block belongs to the loaded module whose code asked for it, and
// MemoryModule frees a module's remaining blocks when its load fails or it is
// unloaded, so a module that fails or goes away leaves no memory behind. The
// sizes come from untrusted module code, so all live blocks together are capped.
// Used on the thread that runs the module machine, as the loader is.

#include "common/module/module_machine.h"

#include <cstddef>
#include <cstdint>

// What all live blocks together may take. The skin engine asks for well under 1 MiB.
inline constexpr std::uint64_t default_host_allocation_cap = 64u << 20;

// A zero-filled block of at least `size` bytes in the machine's memory, owned by the
// loaded module whose code is running (by none when that code lies in no loaded
// module). 0 for size 0, when the live blocks and this one would exceed the cap,
// or when the address space has no room.
ModuleAddress allocate_host_block(std::uint32_t size);
// Frees a block that allocate_host_block gave. Any other address (an image, a
// reservation of the host's, a point inside a block) is left alone: false.
bool free_host_block(ModuleAddress block);

struct HostAllocationTotals {
    std::size_t blocks = 0;
    std::uint64_t bytes = 0;  // as reserved: whole pages
};
HostAllocationTotals live_host_allocations();

// Applies to later allocations; blocks already given are kept.
void set_host_allocation_cap(std::uint64_t bytes);
std::uint64_t host_allocation_cap();
