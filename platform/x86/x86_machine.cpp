#include "platform/x86/x86_machine.h"

#include "platform/x86/address_space.h"
#include "platform/x86/call_watchdog.h"
#include "platform/x86/host_modules.h"
#include "platform/x86/unicorn_cpu.h"

#include <algorithm>
#include <optional>

using namespace x86_detail;

namespace {

// The machine's own memory, above every reservation:
//   stack          [0x7FE00000, 0x7FF00000)
//   thunks         [0x7FFC0000, 0x7FFD0000)  read and execute only; slot 0 is the sentinel
//   segment table  [0x7FFD0000, 0x7FFD1000)
//   thread block   [0x7FFDF000, 0x7FFE0000)  what FS points at
constexpr std::uint32_t stack_base = x86_highest_address;
constexpr std::uint32_t stack_size = 0x100000;
constexpr std::uint32_t stack_top = stack_base + stack_size;
constexpr std::uint32_t system_base = 0x7FFC0000;
constexpr std::uint32_t thunk_base = system_base;
constexpr std::uint32_t thunk_area_size = 0x10000;
constexpr std::uint32_t segment_table = 0x7FFD0000;
constexpr std::uint32_t thread_block = 0x7FFDF000;
constexpr std::uint32_t system_end = 0x7FFE0000;
constexpr std::uint32_t sentinel = thunk_base;

// Must match the array size in the signature of call, which indexes its words up to this count.
constexpr std::uint32_t argument_words = 10;
constexpr std::uint32_t breakpoint_interrupt = 3;

// Both ranges are half-open: four bytes at 0x7FFBFFFE end at 0x7FFC0002 and so overlap. The gap
// between the segment table and the thread block counts as system memory too.
bool overlaps_system(std::uint64_t start, std::uint64_t end) { return start < system_end && end > system_base; }

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

}  // namespace

struct ModuleMachine::State {
    explicit State(ModuleMachine& machine)
        : owner(machine),
          space(x86_lowest_address, x86_highest_address, page_size, x86_allocation_granularity),
          modules(thunk_area_size / HostModuleTable::slot_size),
          watchdog([this] { uc_emu_stop(engine.get()); })
    {
        usable = engine && set_up();
    }

    bool set_up();
    static void interrupt_hook(uc_engine* engine, std::uint32_t number, void* state);
    void on_interrupt(std::uint32_t number);
    void stop(ModuleCallEnd reason);

    ModuleMachine& owner;
    // The thunk area's bytes, lent to the engine (so declared before it, to outlive it):
    // filled on the host, it needs no copy through the emulator at start.
    std::vector<std::uint8_t> thunk_memory = std::vector<std::uint8_t>(thunk_area_size, HostModuleTable::trap_opcode);
    UnicornEngine engine;
    AddressSpace space;
    HostModuleTable modules;
    CallWatchdog watchdog;
    std::chrono::milliseconds time_limit = default_time_limit;
    bool usable = false;
    bool in_call = false;
    // Why a hook ended the running call.
    std::optional<ModuleCallEnd> stop_reason;
};

void ModuleMachine::State::interrupt_hook(uc_engine*, std::uint32_t number, void* state)
{
    static_cast<State*>(state)->on_interrupt(number);
}

bool ModuleMachine::State::set_up()
{
    uc_engine* uc = engine.get();
    if (uc_mem_map(uc, stack_base, stack_size, UC_PROT_READ | UC_PROT_WRITE) != UC_ERR_OK) return false;
    // Every unused slot traps like the sentinel would if it were ever executed.
    if (uc_mem_map_ptr(uc, thunk_base, thunk_area_size, UC_PROT_READ | UC_PROT_EXEC, thunk_memory.data()) !=
        UC_ERR_OK) {
        return false;
    }
    if (uc_mem_map(uc, segment_table, page_size, UC_PROT_READ | UC_PROT_WRITE) != UC_ERR_OK) return false;
    if (uc_mem_map(uc, thread_block, page_size, UC_PROT_READ | UC_PROT_WRITE) != UC_ERR_OK) return false;

    // The thread block fields that code may look at: no exception handler (-1), the
    // stack's top and bottom, and its own address.
    std::vector<std::uint8_t> block(0x1C, 0);
    put_u32(block, 0x00, 0xFFFFFFFF);
    put_u32(block, 0x04, stack_top);
    put_u32(block, 0x08, stack_base);
    put_u32(block, 0x18, thread_block);
    if (uc_mem_write(uc, thread_block, block.data(), block.size()) != UC_ERR_OK) return false;
    if (!set_up_segments(uc, segment_table, thread_block)) return false;
    write_register(uc, UC_X86_REG_ESP, stack_top - 16);

    // Added before any code is translated: hooks added later miss translated blocks.
    uc_hook hook = 0;
    return uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&interrupt_hook), this, 1, 0) == UC_ERR_OK;
}

void ModuleMachine::State::stop(ModuleCallEnd reason)
{
    if (!stop_reason) stop_reason = reason;
    uc_emu_stop(engine.get());
}

void ModuleMachine::State::on_interrupt(std::uint32_t number)
{
    uc_engine* uc = engine.get();
    // After a trap EIP is past the one-byte int3.
    std::uint32_t at = read_register(uc, UC_X86_REG_EIP) - 1;
    if (number != breakpoint_interrupt || at < thunk_base || at >= thunk_base + thunk_area_size ||
        (at - thunk_base) % HostModuleTable::slot_size != 0) {
        stop(ModuleCallEnd::fault);
        return;
    }
    std::uint32_t slot = (at - thunk_base) / HostModuleTable::slot_size;
    if (slot == 0) {
        stop(ModuleCallEnd::returned);
        return;
    }
    const X86HostExport* entry = modules.export_at(slot);
    if (!entry) {
        stop(ModuleCallEnd::fault);
        return;
    }
    // The stack holds the return address, then the arguments.
    std::uint32_t esp = read_register(uc, UC_X86_REG_ESP);
    std::vector<std::uint8_t> raw(4u * entry->argument_count);
    if (!raw.empty() && uc_mem_read(uc, esp + 4, raw.data(), raw.size()) != UC_ERR_OK) {
        stop(ModuleCallEnd::fault);
        return;
    }
    std::vector<std::uint32_t> arguments(entry->argument_count);
    for (std::size_t i = 0; i < arguments.size(); ++i) arguments[i] = get_u32(&raw[4 * i]);
    std::uint32_t result = 0;
    try {
        result = entry->function(owner, arguments);
    } catch (...) {
        stop(ModuleCallEnd::host_failure);
        return;
    }
    write_register(uc, UC_X86_REG_EAX, result);
}

ModuleMachine::ModuleMachine() : state_(std::make_unique<State>(*this)) {}

ModuleMachine::~ModuleMachine() = default;

X86Address ModuleMachine::reserve(X86Address address, std::uint32_t size)
{
    if (!state_->usable) return 0;
    auto range = state_->space.find(address, size);
    if (!range) return 0;
    if (uc_mem_map(state_->engine.get(), range->start, range->size, UC_PROT_ALL) != UC_ERR_OK) return 0;
    state_->space.add(*range);
    return range->start;
}

bool ModuleMachine::release(X86Address address)
{
    if (!state_->usable) return false;
    auto range = state_->space.at(address);
    if (!range) return false;
    uc_engine* uc = state_->engine.get();
    // Translated code outlives an unmap and would run again at a new reservation
    // here; it can only be dropped while the memory is still mapped.
    uc_ctl_remove_cache(uc, std::uint64_t{range->start}, std::uint64_t{range->start} + range->size);
    if (uc_mem_unmap(uc, range->start, range->size) != UC_ERR_OK) return false;
    state_->space.remove(range->start);
    return true;
}

std::uint32_t ModuleMachine::reserved_size(X86Address address) const
{
    auto range = state_->space.at(address);
    return range ? range->size : 0;
}

std::uint64_t ModuleMachine::reserved_total() const { return state_->space.taken_bytes(); }

// The emulated memory is readable, writable and executable throughout.
bool ModuleMachine::set_access(X86Address, std::uint32_t, PageAccess) { return true; }

bool ModuleMachine::read(X86Address address, std::span<std::uint8_t> bytes) const
{
    if (!state_->usable || std::uint64_t{address} + bytes.size() > 0x100000000ull) return false;
    if (bytes.empty()) return true;
    return uc_mem_read(state_->engine.get(), address, bytes.data(), bytes.size()) == UC_ERR_OK;
}

bool ModuleMachine::write(X86Address address, std::span<const std::uint8_t> bytes)
{
    std::uint64_t end = std::uint64_t{address} + bytes.size();
    if (!state_->usable || end > 0x100000000ull || overlaps_system(address, end)) return false;
    if (bytes.empty()) return true;
    uc_engine* uc = state_->engine.get();
    if (uc_mem_write(uc, address, bytes.data(), bytes.size()) != UC_ERR_OK) return false;
    // Writing does not drop code already translated from these bytes.
    uc_ctl_remove_cache(uc, std::uint64_t{address}, end);
    return true;
}

std::optional<std::uint32_t> ModuleMachine::read_u32(X86Address address) const
{
    std::uint8_t bytes[4];
    if (!read(address, bytes)) return std::nullopt;
    return get_u32(bytes);
}

bool ModuleMachine::write_u32(X86Address address, std::uint32_t value)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return write(address, bytes);
}

std::optional<std::string> ModuleMachine::read_c_string(X86Address address, std::size_t limit) const
{
    std::string text;
    std::uint8_t chunk[64];
    std::uint64_t at = address;
    while (text.size() < limit) {
        // Read up to the next 64-byte boundary so a chunk never crosses into an
        // unmapped page that the string does not reach.
        std::size_t length = static_cast<std::size_t>(64 - at % 64);
        length = std::min(length, limit - text.size());
        if (at + length > 0x100000000ull || !read(static_cast<X86Address>(at), std::span(chunk, length))) {
            return std::nullopt;
        }
        auto end = std::find(chunk, chunk + length, 0);
        text.append(chunk, end);
        if (end != chunk + length) return text;
        at += length;
    }
    return std::nullopt;
}

std::uint32_t ModuleMachine::add_host_module(std::string_view name, std::vector<X86HostExport> exports)
{
    if (!state_->usable) return 0;
    std::uint32_t first_slot = 0;
    std::uint32_t handle = state_->modules.add(name, std::move(exports), &first_slot);
    if (handle == 0) return 0;
    // The new exports' thunks, slot after slot.
    for (std::uint32_t slot = first_slot; const X86HostExport* entry = state_->modules.export_at(slot); ++slot) {
        auto code = HostModuleTable::thunk_code(*entry);
        std::uint32_t at = thunk_base + slot * HostModuleTable::slot_size;
        uc_mem_write(state_->engine.get(), at, code.data(), code.size());
        uc_ctl_remove_cache(state_->engine.get(), std::uint64_t{at}, std::uint64_t{at} + code.size());
    }
    return handle;
}

std::uint32_t ModuleMachine::find_host_module(std::string_view name) { return state_->modules.find(name); }

X86Address ModuleMachine::host_proc(std::uint32_t module, std::string_view name) const
{
    std::uint32_t slot = state_->modules.slot_of(module, name);
    return slot == 0 ? 0 : thunk_base + slot * HostModuleTable::slot_size;
}

X86Address ModuleMachine::host_proc(std::uint32_t module, std::uint16_t ordinal) const
{
    std::uint32_t slot = state_->modules.slot_of(module, ordinal);
    return slot == 0 ? 0 : thunk_base + slot * HostModuleTable::slot_size;
}

ModuleCallResult ModuleMachine::call(X86Address function, const std::array<std::uint32_t, 10>& words)
{
    State& state = *state_;
    if (!state.usable) return {ModuleCallEnd::fault, 0};
    if (state.in_call) return {ModuleCallEnd::busy, 0};
    uc_engine* uc = state.engine.get();

    constexpr int kept_registers[] = {UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI};
    std::uint32_t kept[std::size(kept_registers)];
    for (std::size_t i = 0; i < std::size(kept_registers); ++i) kept[i] = read_register(uc, kept_registers[i]);

    // The sentinel return address, then the words; the first word 16-byte aligned.
    std::uint32_t frame = ((kept[0] - 4 * argument_words) & ~0xFu) - 4;
    std::vector<std::uint8_t> bytes(4 * (1 + argument_words));
    put_u32(bytes, 0, sentinel);
    for (std::uint32_t i = 0; i < argument_words; ++i) put_u32(bytes, 4 * (i + 1), words[i]);
    if (uc_mem_write(uc, frame, bytes.data(), bytes.size()) != UC_ERR_OK) return {ModuleCallEnd::fault, 0};
    write_register(uc, UC_X86_REG_ESP, frame);
    write_register(uc, UC_X86_REG_EFLAGS, 0x2);  // direction flag clear, as callees assume

    state.in_call = true;
    state.stop_reason.reset();
    state.watchdog.begin(state.time_limit);
    uc_err error = uc_emu_start(uc, function, sentinel, 0, 0);
    bool timed_out = state.watchdog.end();
    state.in_call = false;

    ModuleCallResult result;
    if (state.stop_reason) {
        result.end = *state.stop_reason;
    } else if (error == UC_ERR_OK && read_register(uc, UC_X86_REG_EIP) == sentinel) {
        result.end = ModuleCallEnd::returned;
    } else {
        result.end = timed_out ? ModuleCallEnd::time_limit : ModuleCallEnd::fault;
    }
    if (result.ok()) result.value = read_register(uc, UC_X86_REG_EAX);
    for (std::size_t i = 0; i < std::size(kept_registers); ++i) write_register(uc, kept_registers[i], kept[i]);
    return result;
}

void ModuleMachine::set_time_limit(std::chrono::milliseconds limit) { state_->time_limit = limit; }

ModuleMachine& module_machine()
{
    static ModuleMachine machine;
    return machine;
}
