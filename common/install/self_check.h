#pragma once
// The client's check mode, shared by the client and the updater that tries a
// new client with it before installing it: the client reads its settings,
// loads its skin engine, builds its window without showing it, asks no server
// anything and exits 0. Any other end means the build cannot run here.

#include <string_view>

inline constexpr std::string_view self_check_switch = "--self-check";
