#include "platform/x86/unicorn_cpu.h"

#include <sys/prctl.h>

#include <array>

namespace x86_detail {

namespace {

// A segment descriptor: 32-bit base, 20-bit limit, access byte, flag nibble.
std::uint64_t descriptor(std::uint32_t base, std::uint32_t limit, std::uint8_t access, std::uint8_t flags)
{
    std::uint64_t value = limit & 0xFFFF;
    value |= std::uint64_t{base & 0xFFFFFF} << 16;
    value |= std::uint64_t{access} << 40;
    value |= std::uint64_t{(limit >> 16) & 0xF} << 48;
    value |= std::uint64_t{flags & 0xFu} << 52;
    value |= std::uint64_t{base >> 24} << 56;
    return value;
}

// Present, ring 0, marked accessed so that loading them writes nothing back.
constexpr std::uint8_t present_ring0_code = 0x9B;  // code, readable
constexpr std::uint8_t present_ring0_data = 0x93;  // data, writable
constexpr std::uint8_t page_granular_32bit = 0xC;  // G and D/B
constexpr std::uint8_t byte_granular_32bit = 0x4;  // D/B only
constexpr std::uint32_t data_selector = 2 << 3;
constexpr std::uint32_t thread_selector = 3 << 3;

}  // namespace

UnicornEngine::UnicornEngine()
{
    // Unicorn asks for huge pages on its 1 GiB translation buffer, so the
    // first translated block faults in 2 MB at once for no measurable speed.
    // Nothing else in the process asks for them (the system's default is "on
    // request"), and the setting is per process: turning them off here costs
    // nothing elsewhere.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    if (uc_open(UC_ARCH_X86, UC_MODE_32, &engine_) != UC_ERR_OK) engine_ = nullptr;
}

UnicornEngine::~UnicornEngine()
{
    if (engine_) uc_close(engine_);
}

bool set_up_segments(uc_engine* engine, std::uint32_t table, std::uint32_t thread_block)
{
    std::array<std::uint64_t, 4> descriptors{
        0,
        descriptor(0, 0xFFFFF, present_ring0_code, page_granular_32bit),
        descriptor(0, 0xFFFFF, present_ring0_data, page_granular_32bit),
        descriptor(thread_block, 0xFFF, present_ring0_data, byte_granular_32bit),
    };
    std::array<std::uint8_t, sizeof descriptors> bytes{};
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        for (std::size_t b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<std::uint8_t>(descriptors[i] >> (8 * b));
    }
    if (uc_mem_write(engine, table, bytes.data(), bytes.size()) != UC_ERR_OK) return false;
    uc_x86_mmr table_register{};
    table_register.base = table;
    table_register.limit = static_cast<std::uint32_t>(bytes.size() - 1);
    if (uc_reg_write(engine, UC_X86_REG_GDTR, &table_register) != UC_ERR_OK) return false;
    // The flat data segments first (SS among them), FS last.
    for (int id : {UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_GS}) {
        if (uc_reg_write(engine, id, &data_selector) != UC_ERR_OK) return false;
    }
    return uc_reg_write(engine, UC_X86_REG_FS, &thread_selector) == UC_ERR_OK;
}

std::uint32_t read_register(uc_engine* engine, int id)
{
    std::uint32_t value = 0;
    uc_reg_read(engine, id, &value);
    return value;
}

void write_register(uc_engine* engine, int id, std::uint32_t value) { uc_reg_write(engine, id, &value); }

}  // namespace x86_detail
