#pragma once
// The process's own memory and CPU, for modules that a loader places in memory
// itself and runs natively: the counterpart of the emulated machine
// (platform/x86/x86_machine.h) with the same members the loader uses.
// - memory is reserved and committed at once, at a chosen address or anywhere,
//   zero-filled and read-write, released as a whole, and its page access can be
//   narrowed afterwards (read-only, executable);
// - host modules are named tables of the host's own functions, for the imports
//   of a loaded module; any other module name is a system library, loaded and
//   searched by the system;
// - `call` calls a function with ten argument words and restores the stack
//   whatever the function removed.
// One thread uses the machine at a time (the GUI thread), as with the emulated one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using NativeAddress = std::uintptr_t;
// An argument or result word of a called function: a register's width.
using NativeWord = std::uintptr_t;

// The calling convention the loaded modules expect of host functions: stdcall in
// 32-bit processes; 64-bit Windows has one convention and ignores the attribute.
#if defined(__i386__)
#define NATIVE_HOST_CALL __attribute__((stdcall))
#else
#define NATIVE_HOST_CALL
#endif

struct NativeHostExport {
    std::string name;            // empty: reachable by ordinal only
    std::uint16_t ordinal = 0;   // 0: reachable by name only
    NativeAddress function = 0;  // a NATIVE_HOST_CALL function of the host
};

// A host function's address for a NativeHostExport.
template <typename Function>
NativeAddress native_function_address(Function* function)
{
    return reinterpret_cast<NativeAddress>(function);
}

enum class NativeCallEnd {
    returned,
    fault,  // the function address is 0
};

struct NativeCallResult {
    NativeCallEnd end = NativeCallEnd::fault;
    NativeWord value = 0;
    bool ok() const { return end == NativeCallEnd::returned; }
};

enum class PageAccess {
    read_only,
    read_write,
    execute_read,
    execute_read_write,
};

class NativeMachine {
public:
    static constexpr std::uint32_t page_size = 0x1000;

    NativeMachine();
    ~NativeMachine();
    NativeMachine(const NativeMachine&) = delete;
    NativeMachine& operator=(const NativeMachine&) = delete;

    // `reserve` with address 0 takes any free range; otherwise the range must
    // start exactly at `address` (a multiple of the allocation granularity). The
    // reservation's start; 0 on failure.
    NativeAddress reserve(NativeAddress address, std::uint32_t size);
    // Releases a reservation that `reserve` made (and nothing else).
    bool release(NativeAddress address);
    // The size of a reservation of this machine that starts at `address`; 0 when none does.
    std::uint32_t reserved_size(NativeAddress address) const;
    std::uint64_t reserved_total() const;
    // Narrows the access of the pages over [address, address + size) of a reservation.
    bool set_access(NativeAddress address, std::uint32_t size, PageAccess access);

    // Reads and writes any committed memory of the process whose pages allow it
    // (the stack of a called function, too); false otherwise.
    bool read(NativeAddress address, std::span<std::uint8_t> bytes) const;
    bool write(NativeAddress address, std::span<const std::uint8_t> bytes);
    std::optional<std::uint32_t> read_u32(NativeAddress address) const;
    bool write_u32(NativeAddress address, std::uint32_t value);
    std::optional<std::string> read_c_string(NativeAddress address, std::size_t limit = 0x10000) const;

    // Host modules. Names compare without regard to ASCII case and folder part; a
    // name without a dot has ".dll" added. The handle is not 0; 0 when the name is
    // taken or empty, or an export is malformed (no name and no ordinal, no
    // function, a repeated name or ordinal).
    std::uintptr_t add_host_module(std::string_view name, std::vector<NativeHostExport> exports);
    // A host module's handle, or else the system library of that name, loaded
    // (and kept loaded) by the system; 0 when neither is there.
    std::uintptr_t find_host_module(std::string_view name);
    // A function of a module `find_host_module` gave; 0 when it has none such.
    NativeAddress host_proc(std::uintptr_t module, std::string_view name) const;
    NativeAddress host_proc(std::uintptr_t module, std::uint16_t ordinal) const;

    // Calls `function` with the ten words as its arguments, in order.
    NativeCallResult call(NativeAddress function, const std::array<NativeWord, 10>& words);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process's one machine, made on first use.
NativeMachine& native_process_machine();
