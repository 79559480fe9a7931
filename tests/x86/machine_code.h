#pragma once
// Small hand-assembled routines for the x86 layer's tests.

#include "platform/x86/x86_machine.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

using Code = std::vector<std::uint8_t>;

// The four little-endian bytes of a word, to splice into code.
inline Code le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

inline Code join(std::initializer_list<Code> parts)
{
    Code code;
    for (const auto& part : parts) code.insert(code.end(), part.begin(), part.end());
    return code;
}

// Reserves a page anywhere and writes `code` at its start.
inline X86Address place_code(ModuleMachine& machine, const Code& code)
{
    X86Address at = machine.reserve(0, ModuleMachine::page_size);
    if (at != 0 && !machine.write(at, code)) return 0;
    return at;
}

inline const Code return_esp{0x89, 0xE0, 0xC3};  // mov eax, esp; ret
// ebx ^ esi ^ edi ^ ebp: mov eax, ebx; xor eax, esi; xor eax, edi; xor eax, ebp; ret
inline const Code return_saved_registers{0x89, 0xD8, 0x31, 0xF0, 0x31, 0xF8, 0x31, 0xE8, 0xC3};
// mov eax, imm32; ret
inline Code return_value(std::uint32_t value) { return join({{0xB8}, le32(value), {0xC3}}); }
