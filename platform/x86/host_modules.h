#pragma once
// The table of host modules and their exports. Each export owns one thunk slot: a
// fixed-size piece of the thunk area whose code is `int3; ret N`. The machine writes
// that code and, when the int3 of a slot traps, asks this table which export it is.

#include "platform/x86/x86_host_export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace x86_detail {

class HostModuleTable {
public:
    static constexpr std::uint32_t slot_size = 8;
    // The one-byte trap (int3) that hands a thunk to the host; it also fills unused slots.
    static constexpr std::uint8_t trap_opcode = 0xCC;

    // `slot_count` slots; slot 0 is kept back for the call sentinel.
    explicit HostModuleTable(std::uint32_t slot_count);

    // Adds a module; its exports take consecutive slots starting with the one written
    // to *first_slot. The handle (index + 1), or 0 when refused (see ModuleMachine).
    std::uint32_t add(std::string_view name, std::vector<X86HostExport> exports, std::uint32_t* first_slot);
    std::uint32_t find(std::string_view name) const;
    // The slot of a module's export; 0 when unknown.
    std::uint32_t slot_of(std::uint32_t module, std::string_view name) const;
    std::uint32_t slot_of(std::uint32_t module, std::uint16_t ordinal) const;
    // The export that owns `slot`; nullptr for slot 0 and free slots.
    const X86HostExport* export_at(std::uint32_t slot) const;

    // The code of an export's slot: int3, then ret or ret imm16, padded with int3.
    static std::vector<std::uint8_t> thunk_code(const X86HostExport& entry);

private:
    struct Module {
        std::string name;  // normalised: platform/base/module_name.h
        std::uint32_t first_slot = 0;
        std::vector<X86HostExport> exports;
    };

    std::uint32_t slot_count_;
    std::uint32_t next_slot_ = 1;
    std::vector<Module> modules_;
};

}  // namespace x86_detail
