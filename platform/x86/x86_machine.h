#pragma once
// The emulated machine's address space (platform/machine/machine.h is its
// interface): where reservations may lie and how "anywhere" places them.

#include <cstdint>

#include "platform/machine/machine.h"

// Where "anywhere" reservations are placed (the 64 KiB allocation granularity).
inline constexpr std::uint32_t x86_allocation_granularity = 0x10000;
// Reservations lie in [x86_lowest_address, x86_highest_address); the machine's
// stack, thunks and segment tables lie above.
inline constexpr X86Address x86_lowest_address = 0x00010000;
inline constexpr X86Address x86_highest_address = 0x7FE00000;
