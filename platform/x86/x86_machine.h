#pragma once
// An emulated 32-bit x86 CPU with its own address space, standing in for the
// process memory and CPU that loaded 32-bit modules run on:
// - memory is reserved page by page at a chosen address or anywhere, zero-filled,
//   readable, writable and executable, and released as a whole (like reserving and
//   committing at once, then releasing with size 0);
// - host modules are named sets of host functions; emulated code reaches them through
//   thunk addresses, as if they were exports of a loaded library;
// - `call` runs emulated code on the machine's own stack and always returns: a fault,
//   an unknown instruction or code that runs past the time limit ends the call with an
//   error, and the machine stays usable.
// One thread uses a machine at a time (the process machine: the GUI thread).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x86/x86_host_export.h"

enum class X86CallEnd {
    returned,      // the function returned to the call's sentinel
    fault,         // unmapped memory, an unknown instruction, a CPU exception
    time_limit,    // still running when the time limit passed
    host_failure,  // a host function threw
    busy,          // `call` from inside a host function: not run
};

struct X86CallResult {
    X86CallEnd end = X86CallEnd::fault;
    std::uint32_t value = 0;  // EAX when returned, else 0
    bool ok() const { return end == X86CallEnd::returned; }
};

class X86Machine {
public:
    static constexpr std::uint32_t page_size = 0x1000;
    // Where "anywhere" reservations are placed (the 64 KiB allocation granularity).
    static constexpr std::uint32_t allocation_granularity = 0x10000;
    // Reservations lie in [lowest_address, highest_address); the machine's stack,
    // thunks and segment tables lie above.
    static constexpr X86Address lowest_address = 0x00010000;
    static constexpr X86Address highest_address = 0x7FE00000;
    static constexpr std::chrono::milliseconds default_time_limit{5000};

    X86Machine();
    ~X86Machine();
    X86Machine(const X86Machine&) = delete;
    X86Machine& operator=(const X86Machine&) = delete;

    // Memory. `reserve` with address 0 takes the lowest free range at a multiple of
    // the allocation granularity; otherwise the range from `address` rounded down to
    // a page to `address + size` rounded up, which must be wholly free. The result is
    // the reservation's start, 0 on failure (size 0, range taken or out of bounds).
    X86Address reserve(X86Address address, std::uint32_t size);
    // Releases the whole reservation that starts at `address`.
    bool release(X86Address address);
    // The size of the reservation that starts at `address`; 0 when none does.
    std::uint32_t reserved_size(X86Address address) const;
    // The bytes of all reservations together (not the machine's own stack and tables).
    std::uint64_t reserved_total() const;

    // Read and write any mapped memory (reservations and the stack); false when part
    // of the range is unmapped or (for writes) belongs to the machine's own tables.
    bool read(X86Address address, std::span<std::uint8_t> bytes) const;
    bool write(X86Address address, std::span<const std::uint8_t> bytes);
    std::optional<std::uint32_t> read_u32(X86Address address) const;
    bool write_u32(X86Address address, std::uint32_t value);
    // The zero-terminated string at `address`, without its terminator; std::nullopt
    // when no zero byte is found within `limit` bytes or the memory is unmapped.
    std::optional<std::string> read_c_string(X86Address address, std::size_t limit = 0x10000) const;

    // Host modules. Names compare without regard to ASCII case and without any folder
    // part; a name without a dot has ".dll" added. The result is the module's handle
    // (not 0), or 0 when the name is taken, empty, or an export is malformed (no name
    // and no ordinal, no function, a repeated name or ordinal).
    std::uint32_t add_host_module(std::string_view name, std::vector<X86HostExport> exports);
    std::uint32_t find_host_module(std::string_view name) const;
    // The thunk address of an export; 0 when the module or the export is unknown.
    X86Address host_proc(std::uint32_t module, std::string_view name) const;
    X86Address host_proc(std::uint32_t module, std::uint16_t ordinal) const;

    // Calls `function` with these ten argument words on the stack (the first at the
    // lowest address) and a sentinel return address above them, then restores the
    // stack pointer and the callee-saved registers, whatever the function popped.
    X86CallResult call(X86Address function, const std::array<std::uint32_t, 10>& words);
    void set_time_limit(std::chrono::milliseconds limit);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process's one machine, made on first use.
X86Machine& x86_process_machine();
