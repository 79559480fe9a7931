#pragma once
// The machine that loaded modules run on: one interface, two machines. On Windows
// it is the process itself, which runs the modules natively
// (platform/native_module); elsewhere an emulated 32-bit x86 CPU with its own
// address space (platform/x86). The loader above is written once against it.
// - memory is reserved and committed at once, at a chosen address or anywhere,
//   zero-filled, and released as a whole; the process narrows a range's page
//   access on request, the emulated memory is readable, writable and executable
//   throughout;
// - host modules are named tables of the host's functions, for the imports of a
//   loaded module: native functions of the process, or functions that emulated
//   code reaches through thunk addresses; any other module name is, natively, a
//   system library loaded and searched by the system;
// - `call` calls a function with ten argument words and restores the stack
//   whatever the function removed. The emulated machine always returns: a fault, an
//   unknown instruction or code that runs past the time limit ends the call with an
//   error, and the machine stays usable.
// One thread uses the machine at a time (the GUI thread).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include "platform/native_module/native_host_export.h"

using ModuleAddress = NativeAddress;
using ModuleWord = NativeWord;
using ModuleHostExport = NativeHostExport;
#else
#include "platform/x86/x86_host_export.h"

using ModuleAddress = X86Address;
using ModuleWord = std::uint32_t;
using ModuleHostExport = X86HostExport;
#endif

enum class ModuleCallEnd {
    returned,      // the function returned
    fault,         // the function address is 0; emulated: unmapped memory, an unknown instruction, a CPU exception
    time_limit,    // emulated: still running when the time limit passed
    host_failure,  // emulated: a host function threw
    busy,          // emulated: `call` from inside a host function, not run
};

struct ModuleCallResult {
    ModuleCallEnd end = ModuleCallEnd::fault;
    ModuleWord value = 0;  // the function's result when it returned, else 0
    bool ok() const { return end == ModuleCallEnd::returned; }
};

enum class PageAccess {
    read_only,
    read_write,
    execute_read,
    execute_read_write,
};

class ModuleMachine {
public:
    static constexpr std::uint32_t page_size = 0x1000;
    static constexpr std::chrono::milliseconds default_time_limit{5000};

    ModuleMachine();
    ~ModuleMachine();
    ModuleMachine(const ModuleMachine&) = delete;
    ModuleMachine& operator=(const ModuleMachine&) = delete;

    // `reserve` with address 0 takes any free range (the emulated machine: the lowest
    // one at a multiple of the allocation granularity); otherwise the range must start
    // at `address` (natively a multiple of the allocation granularity; emulated, the
    // range from `address` rounded down to a page to `address + size` rounded up must
    // be wholly free). The reservation's start; 0 on failure.
    ModuleAddress reserve(ModuleAddress address, std::uint32_t size);
    // Releases a reservation that `reserve` made (and nothing else).
    bool release(ModuleAddress address);
    // The size of a reservation of this machine that starts at `address`; 0 when none does.
    std::uint32_t reserved_size(ModuleAddress address) const;
    // The bytes of all reservations together (not the emulated machine's own stack and tables).
    std::uint64_t reserved_total() const;
    // Narrows the access of the pages over [address, address + size) of a
    // reservation. The emulated memory keeps its full access: true there.
    bool set_access(ModuleAddress address, std::uint32_t size, PageAccess access);

    // Reads and writes any mapped memory whose pages allow it (the stack of a called
    // function, too); false otherwise, and for writes into the emulated machine's own
    // tables.
    bool read(ModuleAddress address, std::span<std::uint8_t> bytes) const;
    bool write(ModuleAddress address, std::span<const std::uint8_t> bytes);
    std::optional<std::uint32_t> read_u32(ModuleAddress address) const;
    bool write_u32(ModuleAddress address, std::uint32_t value);
    // The zero-terminated string at `address`, without its terminator; std::nullopt
    // when no zero byte is found within `limit` bytes or the memory is unreadable.
    std::optional<std::string> read_c_string(ModuleAddress address, std::size_t limit = 0x10000) const;

    // Host modules. Names compare without regard to ASCII case and folder part; a
    // name without a dot has ".dll" added. The handle is not 0; 0 when the name is
    // taken or empty, or an export is malformed (no name and no ordinal, no
    // function, a repeated name or ordinal).
    ModuleAddress add_host_module(std::string_view name, std::vector<ModuleHostExport> exports);
    // A host module's handle; natively, else the system library of that name, loaded
    // (and kept loaded) by the system; 0 when there is none.
    ModuleAddress find_host_module(std::string_view name);
    // A function of a module `find_host_module` gave (emulated: its thunk address);
    // 0 when it has none such.
    ModuleAddress host_proc(ModuleAddress module, std::string_view name) const;
    ModuleAddress host_proc(ModuleAddress module, std::uint16_t ordinal) const;

    // Calls `function` with the ten words as its arguments, in order.
    ModuleCallResult call(ModuleAddress function, const std::array<ModuleWord, 10>& words);
    // How long an emulated call may run before it ends with time_limit; a native
    // call runs to its end, so the process keeps no limit.
    void set_time_limit(std::chrono::milliseconds limit);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process's one machine, made on first use.
ModuleMachine& module_machine();

// A host function as both machines hand it a module's call: the machine and the
// call's argument words, first argument first; its result is the call's result.
using ModuleHostFunction = ModuleWord (*)(ModuleMachine& machine, std::span<const ModuleWord> words);

// The export `name` of a host module: `function`, called by the module as a
// stdcall function whose parameters have the types `Parameters`, as the module
// declares them (natively, a 32-bit parameter of a 64-bit call is read as 32
// bits; emulated, each parameter takes one stack word).
template <ModuleHostFunction function, typename... Parameters>
ModuleHostExport stdcall_host_export(std::string name);

#if defined(_WIN32)
namespace module_machine_detail {

template <ModuleHostFunction function, typename... Parameters>
ModuleWord NATIVE_HOST_CALL native_entry(Parameters... arguments)
{
    const std::array<ModuleWord, sizeof...(Parameters)> words{static_cast<ModuleWord>(arguments)...};
    return function(module_machine(), words);
}

}  // namespace module_machine_detail

template <ModuleHostFunction function, typename... Parameters>
ModuleHostExport stdcall_host_export(std::string name)
{
    return {.name = std::move(name),
            .function = native_function_address(&module_machine_detail::native_entry<function, Parameters...>)};
}
#else
template <ModuleHostFunction function, typename... Parameters>
ModuleHostExport stdcall_host_export(std::string name)
{
    static_assert(((sizeof(Parameters) <= sizeof(ModuleWord)) && ...), "each parameter is one stack word");
    return {.name = std::move(name),
            .argument_count = sizeof...(Parameters),
            .convention = X86Convention::callee_cleans,
            .function = function};
}
#endif
