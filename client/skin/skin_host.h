#pragma once
// The host module the skin engine imports from (client/skin/skin_host_api.h): its
// functions run on the host when the engine calls them, from the emulated CPU or,
// in the Windows build, natively.
// Memory requests and the LZMA unpacking are served here; the look the engine
// sends (scheme, font, palette) goes to the SkinTheme in place.

#include <cstdint>
#include <string_view>

#include "client/skin/skin_host_api.h"

// Where the engine's look lands: the window toolkit in the client, a recorder in tests.
class SkinTheme {
public:
    virtual ~SkinTheme() = default;
    virtual void set_scheme(std::string_view name) = 0;
    // `face` is UTF-8.
    virtual void set_font(std::string_view face, int pixel_size) = 0;
    // `rgb` is 0x00RRGGBB.
    virtual void set_color(skin_color_slot slot, std::uint32_t rgb) = 0;
};

// The theme the host functions restyle from now on; nullptr: the look is dropped.
void set_skin_theme(SkinTheme* theme);

// Adds the host module to the module machine (common/module/module_machine.h), once; later calls
// only report whether it is there. Must run before the engine is loaded, whose
// imports it resolves.
bool register_skin_host();
