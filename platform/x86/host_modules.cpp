#include "platform/x86/host_modules.h"

#include <set>

#include "platform/base/module_name.h"

namespace x86_detail {

HostModuleTable::HostModuleTable(std::uint32_t slot_count) : slot_count_(slot_count) {}

std::uint32_t HostModuleTable::add(std::string_view name, std::vector<X86HostExport> exports, std::uint32_t* first_slot)
{
    std::string normalised = normalised_module_name(name);
    if (normalised.empty() || find(normalised) != 0) return 0;
    // next_slot_ starts at 1, so a table of 8192 slots takes 8191 exports.
    if (exports.size() > slot_count_ - next_slot_) return 0;
    std::set<std::string> names;
    std::set<std::uint16_t> ordinals;
    for (const auto& entry : exports) {
        if (!entry.function || (entry.name.empty() && entry.ordinal == 0)) return 0;
        if (!entry.name.empty() && !names.insert(entry.name).second) return 0;
        if (entry.ordinal != 0 && !ordinals.insert(entry.ordinal).second) return 0;
        // `ret imm16` pops at most 65535 bytes.
        if (entry.convention == X86Convention::callee_cleans && entry.argument_count > 0x3FFF) return 0;
    }
    Module module{std::move(normalised), next_slot_, std::move(exports)};
    // The count comes from module.exports, since exports has been moved from.
    next_slot_ += static_cast<std::uint32_t>(module.exports.size());
    *first_slot = module.first_slot;
    modules_.push_back(std::move(module));
    return static_cast<std::uint32_t>(modules_.size());
}

std::uint32_t HostModuleTable::find(std::string_view name) const
{
    std::string normalised = normalised_module_name(name);
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        if (modules_[i].name == normalised) return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

std::uint32_t HostModuleTable::slot_of(std::uint32_t module, std::string_view name) const
{
    if (module == 0 || module > modules_.size() || name.empty()) return 0;
    const Module& owner = modules_[module - 1];
    for (std::size_t i = 0; i < owner.exports.size(); ++i) {
        if (owner.exports[i].name == name) return owner.first_slot + static_cast<std::uint32_t>(i);
    }
    return 0;
}

std::uint32_t HostModuleTable::slot_of(std::uint32_t module, std::uint16_t ordinal) const
{
    // Ordinal 0 marks an export without one, so looking up 0 would otherwise match a name-only
    // export.
    if (module == 0 || module > modules_.size() || ordinal == 0) return 0;
    const Module& owner = modules_[module - 1];
    for (std::size_t i = 0; i < owner.exports.size(); ++i) {
        if (owner.exports[i].ordinal == ordinal) return owner.first_slot + static_cast<std::uint32_t>(i);
    }
    return 0;
}

// The pointer survives later calls of add: when modules_ grows, its modules are moved and their
// export storage stays in place.
const X86HostExport* HostModuleTable::export_at(std::uint32_t slot) const
{
    for (const auto& module : modules_) {
        if (slot >= module.first_slot && slot - module.first_slot < module.exports.size()) {
            return &module.exports[slot - module.first_slot];
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> HostModuleTable::thunk_code(const X86HostExport& entry)
{
    std::vector<std::uint8_t> code{trap_opcode};
    // Three callee-cleaned arguments give 12 bytes, so the slot reads CC C2 0C 00 and four more
    // CC. Without arguments even callee_cleans gets the plain ret.
    std::uint32_t popped = entry.convention == X86Convention::callee_cleans ? 4u * entry.argument_count : 0u;
    if (popped == 0) {
        code.push_back(0xC3);  // ret
    } else {
        code.push_back(0xC2);  // ret imm16
        code.push_back(static_cast<std::uint8_t>(popped & 0xFF));
        code.push_back(static_cast<std::uint8_t>(popped >> 8));
    }
    code.resize(slot_size, trap_opcode);
    return code;
}

}  // namespace x86_detail
