#pragma once
// A build for another processor: the same program with the machine its header
// names changed to 64-bit ARM, which neither test platform runs.

#include <cstdint>
#include <string>

inline std::string for_another_machine(std::string program)
{
    auto put_16 = [&program](std::size_t at, std::uint16_t value) {
        if (at + 2 > program.size()) return;
        program[at] = static_cast<char>(value & 0xFF);
        program[at + 1] = static_cast<char>(value >> 8);
    };
    if (program.starts_with("\x7f"
                            "ELF")) {
        put_16(18, 0xB7);  // e_machine: EM_AARCH64
    } else if (program.starts_with("MZ") && program.size() >= 0x40) {
        const auto header = static_cast<std::size_t>(static_cast<std::uint8_t>(program[0x3C])) |
                            static_cast<std::size_t>(static_cast<std::uint8_t>(program[0x3D])) << 8;
        put_16(header + 4, 0xAA64);  // the file header's Machine: IMAGE_FILE_MACHINE_ARM64
    }
    return program;
}
