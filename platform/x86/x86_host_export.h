#pragma once
// A host function as the emulated x86 sees it: an export of a host module,
// reached from emulated code through a thunk address (platform/machine/machine.h,
// the emulated machine).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

using X86Address = std::uint32_t;

// Who removes a host function's arguments from the stack.
enum class X86Convention {
    callee_cleans,  // stdcall: the function returns with `ret 4 * argument_count`
    caller_cleans,  // cdecl: plain `ret`, the caller pops
};

class ModuleMachine;

// A host function gets the machine (to read or write emulated memory) and its
// argument words as they lie on the emulated stack, first argument first. Its result
// is the emulated EAX. An exception thrown by it ends the whole call with
// ModuleCallEnd::host_failure.
using X86HostFunction = std::function<std::uint32_t(ModuleMachine& machine, std::span<const std::uint32_t> arguments)>;

struct X86HostExport {
    std::string name;           // empty: reachable by ordinal only
    std::uint16_t ordinal = 0;  // 0: reachable by name only
    std::uint16_t argument_count = 0;
    X86Convention convention = X86Convention::callee_cleans;
    X86HostFunction function;
};
