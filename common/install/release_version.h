#pragma once
// The version the client and the updater of one release share, and how
// versions are compared: as texts, byte by byte, not as numbers.

#include <string_view>

inline constexpr const char* release_version = "2.02";

// True when `announced` sorts after `own` byte by byte (unsigned; a proper
// prefix sorts first).
bool is_newer_version(std::string_view own, std::string_view announced);
