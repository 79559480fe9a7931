#include "platform/machine/machine.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <set>

#include "platform/base/module_name.h"
#include "platform/native_module/native_call.h"

namespace {

DWORD protection_of(PageAccess access)
{
    switch (access) {
    case PageAccess::read_only: return PAGE_READONLY;
    case PageAccess::read_write: return PAGE_READWRITE;
    case PageAccess::execute_read: return PAGE_EXECUTE_READ;
    case PageAccess::execute_read_write: return PAGE_EXECUTE_READWRITE;
    }
    return PAGE_NOACCESS;
}

struct HostModule {
    std::string name;  // normalised
    std::vector<NativeHostExport> exports;
};

}  // namespace

struct ModuleMachine::State {
    std::map<NativeAddress, std::uint32_t> reservations;  // start -> size
    std::uint64_t reserved_bytes = 0;
    // Entries are only appended, so a handle given out once keeps its meaning.
    std::vector<HostModule> host_modules;  // handle: index + 1

    // Whether [address, address + length) lies inside one reservation.
    bool inside(NativeAddress address, std::size_t length) const
    {
        // upper_bound finds the first reservation that starts after address, so the one before it
        // is the only one that can contain the address.
        auto after = reservations.upper_bound(address);
        if (after == reservations.begin()) return false;
        auto reservation = std::prev(after);
        const std::uint64_t offset = address - reservation->first;
        // The sum is made in 64 bits so it cannot wrap in a 32-bit process. In a reservation of
        // 0x2000 bytes, offset 0x1000 with length 0x1000 just fits; one byte more does not.
        return offset + length <= reservation->second;
    }
    // Whether every page of [address, address + length) is committed with an access
    // that allows reading (and writing, when asked).
    static bool accessible(NativeAddress address, std::size_t length, bool for_writing)
    {
        // A range that wraps past the top of the address space is refused; the loop condition
        // below relies on this.
        if (address + length < address) return false;
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE;
        const DWORD writable = PAGE_READWRITE | PAGE_EXECUTE_READWRITE;
        // Starts at the page holding address, for example 0x12000 for 0x12345, and then moves on
        // by whole regions.
        for (NativeAddress page = address & ~NativeAddress{page_size - 1}; page < address + length;) {
            MEMORY_BASIC_INFORMATION info{};
            if (VirtualQuery(reinterpret_cast<void*>(page), &info, sizeof info) == 0) return false;
            if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
            // Only the protections listed above pass, so execute-only and copy-on-write pages are
            // refused.
            if ((info.Protect & (for_writing ? writable : readable)) == 0) return false;
            // VirtualQuery describes a run of pages with equal attributes, so the next one to ask
            // about begins where this run ends.
            page = reinterpret_cast<NativeAddress>(info.BaseAddress) + info.RegionSize;
        }
        return true;
    }
};

ModuleMachine::ModuleMachine() : state_(std::make_unique<State>()) {}

ModuleMachine::~ModuleMachine() = default;

NativeAddress ModuleMachine::reserve(NativeAddress address, std::uint32_t size)
{
    if (size == 0) return 0;
    void* memory = VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return 0;
    const auto start = reinterpret_cast<NativeAddress>(memory);
    // The system rounds a wanted address down to its allocation granularity; a
    // reservation that does not start where it was asked to is not the one wanted.
    if (address != 0 && start != address) {
        VirtualFree(memory, 0, MEM_RELEASE);
        return 0;
    }
    const std::uint32_t reserved = (size + page_size - 1) / page_size * page_size;
    state_->reservations[start] = reserved;
    state_->reserved_bytes += reserved;
    return start;
}

bool ModuleMachine::release(NativeAddress address)
{
    auto found = state_->reservations.find(address);
    if (found == state_->reservations.end()) return false;
    if (!VirtualFree(reinterpret_cast<void*>(address), 0, MEM_RELEASE)) return false;
    state_->reserved_bytes -= found->second;
    state_->reservations.erase(found);
    return true;
}

std::uint32_t ModuleMachine::reserved_size(NativeAddress address) const
{
    auto found = state_->reservations.find(address);
    return found == state_->reservations.end() ? 0 : found->second;
}

std::uint64_t ModuleMachine::reserved_total() const { return state_->reserved_bytes; }

bool ModuleMachine::set_access(NativeAddress address, std::uint32_t size, PageAccess access)
{
    if (size == 0 || !state_->inside(address, size)) return false;
    DWORD previous = 0;
    if (!VirtualProtect(reinterpret_cast<void*>(address), size, protection_of(access), &previous)) return false;
    if (access == PageAccess::execute_read || access == PageAccess::execute_read_write) {
        FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(address), size);
    }
    return true;
}

bool ModuleMachine::read(NativeAddress address, std::span<std::uint8_t> bytes) const
{
    if (bytes.empty()) return true;
    if (!State::accessible(address, bytes.size(), false)) return false;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), bytes.size());
    return true;
}

bool ModuleMachine::write(NativeAddress address, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return true;
    if (!State::accessible(address, bytes.size(), true)) return false;
    std::memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
    return true;
}

std::optional<std::uint32_t> ModuleMachine::read_u32(NativeAddress address) const
{
    std::uint8_t bytes[4];
    if (!read(address, bytes)) return std::nullopt;
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

bool ModuleMachine::write_u32(NativeAddress address, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return write(address, bytes);
}

std::optional<std::string> ModuleMachine::read_c_string(NativeAddress address, std::size_t limit) const
{
    std::string text;
    for (std::size_t i = 0; i < limit; ++i) {
        std::uint8_t byte = 0;
        if (!read(address + i, {&byte, 1})) return std::nullopt;
        if (byte == 0) return text;
        text.push_back(static_cast<char>(byte));
    }
    return std::nullopt;
}

std::uintptr_t ModuleMachine::add_host_module(std::string_view name, std::vector<NativeHostExport> exports)
{
    std::string normalised = normalised_module_name(name);
    if (normalised.empty()) return 0;
    for (const auto& module : state_->host_modules) {
        if (module.name == normalised) return 0;
    }
    std::set<std::string> names;
    std::set<std::uint16_t> ordinals;
    for (const auto& entry : exports) {
        if (entry.function == 0 || (entry.name.empty() && entry.ordinal == 0)) return 0;
        if (!entry.name.empty() && !names.insert(entry.name).second) return 0;
        if (entry.ordinal != 0 && !ordinals.insert(entry.ordinal).second) return 0;
    }
    state_->host_modules.push_back({std::move(normalised), std::move(exports)});
    return state_->host_modules.size();
}

std::uintptr_t ModuleMachine::find_host_module(std::string_view name)
{
    const std::string normalised = normalised_module_name(name);
    for (std::size_t i = 0; i < state_->host_modules.size(); ++i) {
        if (state_->host_modules[i].name == normalised) return i + 1;
    }
    if (normalised.empty()) return 0;
    // Module names in an import table are bytes of the system's ANSI code page.
    const std::string library(name);
    return reinterpret_cast<std::uintptr_t>(LoadLibraryA(library.c_str()));
}

NativeAddress ModuleMachine::host_proc(std::uintptr_t module, std::string_view name) const
{
    if (module == 0 || name.empty()) return 0;
    if (module <= state_->host_modules.size()) {
        for (const auto& entry : state_->host_modules[module - 1].exports) {
            if (entry.name == name) return entry.function;
        }
        return 0;
    }
    // Handles above the table's are system libraries (their handles are addresses).
    const std::string function(name);
    return reinterpret_cast<NativeAddress>(GetProcAddress(reinterpret_cast<HMODULE>(module), function.c_str()));
}

NativeAddress ModuleMachine::host_proc(std::uintptr_t module, std::uint16_t ordinal) const
{
    if (module == 0 || ordinal == 0) return 0;
    if (module <= state_->host_modules.size()) {
        for (const auto& entry : state_->host_modules[module - 1].exports) {
            if (entry.ordinal == ordinal) return entry.function;
        }
        return 0;
    }
    return reinterpret_cast<NativeAddress>(
        GetProcAddress(reinterpret_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal)));
}

ModuleCallResult ModuleMachine::call(NativeAddress function, const std::array<NativeWord, 10>& words)
{
    if (function == 0) return {};
    return {ModuleCallEnd::returned, native_detail::call_with_ten_words(function, words)};
}

// A native call cannot be stopped from outside: it runs to its end.
void ModuleMachine::set_time_limit(std::chrono::milliseconds) {}

ModuleMachine& module_machine()
{
    static ModuleMachine machine;
    return machine;
}
