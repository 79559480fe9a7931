#pragma once
// The client's skin: the skin engine's DLL image, built at build time from
// client/skin/engine/ (empty when the build had no i686 cross
// compiler; the client then runs unskinned), and the skin block packed from
// client/skin/marvoli.skin (layout in skin_format.h).

#include <span>

std::span<const unsigned char> skin_engine_image();
std::span<const unsigned char> skin_block();
