#pragma once
// The machine that loaded modules run on, under one set of names. On Windows
// that is the process itself (platform/native_module); elsewhere the emulated
// 32-bit x86 (platform/x86). The loader above is written once against the
// members both machines share.

#include <cstdint>

#if defined(_WIN32)
#include "platform/native_module/native_machine.h"

using ModuleMachine = NativeMachine;
using ModuleAddress = NativeAddress;
using ModuleWord = NativeWord;
using ModuleCallResult = NativeCallResult;
inline ModuleMachine& module_machine() { return native_process_machine(); }
// Narrows page access where the machine keeps it: the process does.
inline bool set_module_page_access(ModuleMachine& machine, ModuleAddress address, std::uint32_t size, PageAccess access)
{
    return machine.set_access(address, size, access);
}
#else
#include "platform/x86/x86_machine.h"

using ModuleMachine = X86Machine;
using ModuleAddress = X86Address;
using ModuleWord = std::uint32_t;
using ModuleCallResult = X86CallResult;
inline ModuleMachine& module_machine() { return x86_process_machine(); }
// The emulated memory is readable, writable and executable throughout.
enum class PageAccess { read_only, read_write, execute_read, execute_read_write };
inline bool set_module_page_access(ModuleMachine&, ModuleAddress, std::uint32_t, PageAccess) { return true; }
#endif
