#include "client/skin/skin_binding.h"

#include <string>

#include "client/skin/skin_data.h"
#include "client/skin/skin_host.h"
#include "common/module/module_machine.h"

std::unique_ptr<MemoryModule> client_module;

namespace {

// What the client hands the engine lies in the module machine's memory, where
// the engine can read it. Each copy is kept until the next one replaces it or
// the exit routine releases it.
class MachineCopy {
public:
    // The copy's address; 0 for no bytes or when the memory cannot be had.
    ModuleAddress replace(std::span<const unsigned char> bytes)
    {
        release();
        if (bytes.empty()) return 0;
        ModuleMachine& machine = module_machine();
        address_ = machine.reserve(0, static_cast<std::uint32_t>(bytes.size()));
        if (address_ != 0 && !machine.write(address_, bytes)) release();
        return address_;
    }
    void release()
    {
        if (address_ != 0) module_machine().release(address_);
        address_ = 0;
    }

private:
    ModuleAddress address_ = 0;
};

MachineCopy skin_data_copy;
MachineCopy password_copy;
std::int32_t remembered_aero_level = 0;  // the fourth SkinH_AdjustAero value of the latest call

constexpr std::int32_t default_aero_level = 6;
constexpr std::int32_t default_aero_opacity = 255;

// The export's address in the loaded engine; 0 when there is no engine or no such export.
ModuleAddress engine_export(std::string_view name)
{
    if (!client_module) return 0;
    return client_module->get_proc(name);
}

// A 32-bit argument in its word: the engine reads only the low 32 bits.
ModuleWord word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

void make_client_module() { client_module = std::make_unique<MemoryModule>(); }

void load_skin_engine() { load_skin_engine(skin_engine_image()); }

void load_skin_engine(std::span<const unsigned char> image)
{
    if (!client_module || !register_skin_host()) return;
    client_module->load(image, 0, 0);
}

bool skin_engine_loaded()
{
    return engine_export("SkinH_AttachRes") != 0 && engine_export("SkinH_AdjustAero") != 0 &&
           engine_export("SkinH_SetAero") != 0;
}

void skin_attach_res(std::span<const unsigned char> data, std::string_view password, std::int32_t a, std::int32_t b,
                     std::int32_t c)
{
    const ModuleAddress attach = engine_export("SkinH_AttachRes");
    if (attach == 0) return;
    const ModuleAddress data_address = skin_data_copy.replace(data);
    ModuleAddress password_address = 0;
    if (!password.empty()) {
        const std::string text(password);  // with its terminating zero
        password_address =
            password_copy.replace({reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1});
    }
    call_address(attach, {data_address, ModuleWord{static_cast<std::uint32_t>(data.size())}, password_address, word(a),
                          word(b), word(c)});
}

void skin_adjust_aero(const std::array<std::int32_t, 9>& values)
{
    remembered_aero_level = values[3];
    const ModuleAddress adjust = engine_export("SkinH_AdjustAero");
    if (adjust == 0) return;
    std::array<ModuleWord, 9> words{};
    for (std::size_t i = 0; i < values.size(); ++i) words[i] = word(values[i]);
    call_address(adjust, words);
}

void skin_set_aero(bool on)
{
    const ModuleAddress set_aero = engine_export("SkinH_SetAero");
    if (set_aero == 0) return;
    call_address(set_aero, {ModuleWord{on ? 1u : 0u}});
}

void skin_set_aero_color(std::int32_t a, std::int32_t b, std::int32_t c)
{
    skin_adjust_aero({255, 0, 0, remembered_aero_level, 0, 0, a, b, c});
}

void apply_skin(const ApplySkinOptions& options)
{
    const std::int32_t level = options.aero_level.value_or(default_aero_level);
    const std::int32_t opacity = options.aero_opacity.value_or(default_aero_opacity);
    // The block's own length goes with it (the engine reads the length it is given).
    skin_attach_res(skin_block(), "", 0, 0, 0);
    skin_adjust_aero({opacity, 0, 0, level, 0, 0, 0, 0, 0});
    skin_set_aero(true);
    skin_set_aero_color(0, 51, 204);
}

void release_skin()
{
    skin_data_copy.release();
    password_copy.release();
    remembered_aero_level = 0;
    client_module.reset();
}
