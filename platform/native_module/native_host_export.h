#pragma once
// A host function as a module running natively sees it: a real function of the
// process with the calling convention the module's imports expect, reached at its
// own address (platform/machine/machine.h, the process's machine).

#include <cstdint>
#include <string>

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
