#pragma once
// The version the client and the updater of one release share, and how
// versions are compared: as texts, byte by byte, not as numbers.

#include <string_view>

#include "marvoli_version.h"

// project(VERSION) in the top-level CMakeLists.txt.
inline constexpr const char* release_version = MARVOLI_VERSION_TEXT;

// True when `announced` sorts after `own` byte by byte (unsigned; a proper
// prefix sorts first).
bool is_newer_version(std::string_view own, std::string_view announced);
