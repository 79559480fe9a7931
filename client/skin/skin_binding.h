#pragma once
// The skin engine binding: the client's MemoryModule, which loads the skin
// engine from the client's own data at start, and the client's operations on
// the engine's three exports. Every operation looks its export up anew by
// name and calls it on the module machine; when nothing is loaded or the export
// is missing, the call is skipped and the window stays unskinned. Nothing
// here shows a message, and no engine result is looked at.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "client/skin/skin.h"
#include "common/module/memory_module.h"

// The client's MemoryModule: made at start before the window, destroyed by the
// exit routine (which leaves a loaded engine in memory). Null before and after.
extern std::unique_ptr<MemoryModule> client_module;

// Loads the skin engine into client_module (no import resolver); the host
// module it imports from is registered first. Without client_module it does
// nothing. The default image is the engine the client carries.
void load_skin_engine();
void load_skin_engine(std::span<const unsigned char> image);

// SkinH_AttachRes with the address and length of a copy of `data` in the machine's
// memory, the address of the password text (0 for an empty one), then a, b, c.
void skin_attach_res(std::span<const unsigned char> data, std::string_view password, std::int32_t a, std::int32_t b,
                     std::int32_t c);
// SkinH_AdjustAero with the nine values in order; the fourth is remembered.
void skin_adjust_aero(const std::array<std::int32_t, 9>& values);
// SkinH_SetAero with 1 for true, 0 for false.
void skin_set_aero(bool on);
// skin_adjust_aero with 255, 0, 0, the remembered fourth value, 0, 0, a, b, c.
void skin_set_aero_color(std::int32_t a, std::int32_t b, std::int32_t c);

// make_client_module(), apply_skin() and release_skin() are declared in skin.h.
