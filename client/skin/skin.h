#pragma once
// The client's skin, as the rest of the client uses it: the skin engine the
// client carries runs on the emulated CPU and restyles the window through the
// toolkit's theme. When the engine is left out, cannot load or lacks an
// export, these calls do nothing more and the window stays unskinned; none of
// them shows a message.

#include <cstdint>
#include <optional>

// Start-up, before the window exists: makes the client's MemoryModule and,
// with `load_engine`, hands the engine's look to the toolkit's theme and loads
// the engine.
void start_skin(bool load_engine);

// True when the engine is loaded and has the three exports the window's
// creation calls (the client's check mode asks).
bool skin_engine_loaded();

struct ApplySkinOptions {
    // The fourth SkinH_AdjustAero value of both calls; 6 when left out.
    std::optional<std::int32_t> aero_level = std::nullopt;
    // The first value of the first SkinH_AdjustAero call; 255 when left out.
    std::optional<std::int32_t> aero_opacity = std::nullopt;
};
// The window's creation: attaches the client's skin and sets the aero tint:
// SkinH_AttachRes with the skin block, SkinH_AdjustAero (255, 0, 0, 6, 0, 0,
// 0, 0, 0), SkinH_SetAero(1), then skin_set_aero_color(0, 51, 204).
void apply_skin(const ApplySkinOptions& options = {});

// The exit routine's part: frees the copies in emulated memory and forgets
// the remembered value, then destroys the MemoryModule (a loaded engine stays
// in memory).
void release_skin();
