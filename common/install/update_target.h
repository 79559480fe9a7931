#pragma once
// The names an update deals with in the installation folder, shared by the
// client (before it hands over) and the updater (before it writes anything):
// the two programs, the variable by which the updater asks a restarted client
// to skip the hand-off, and the rule for the name an update may be saved under.

#include <string_view>

// The programs' names without the platform's executable suffix.
inline constexpr std::string_view client_program_stem = "marvoli";
inline constexpr std::string_view updater_program_stem = "update";

// Set to "1" in the environment of a client the updater starts after a failed
// update: that client runs without handing over again.
inline constexpr const char* skip_update_variable = "MARVOLI_SKIP_UPDATE";

// True when `stem` (a GBK text, as the app-init answer delivers it) names a
// plain file in the installation folder that an update may replace: not empty,
// not ".", without "/", "\\", "..", ":" or a control byte (below 0x20, or
// 0x7F), and neither the updater itself nor the settings file. A GBK trail
// byte that happens to be 0x5C belongs to its character and is no backslash.
// Every other name is allowed, so a new client may come under a new name.
bool is_plain_update_stem(std::string_view stem);
