#pragma once
// Trying a new client before it is installed: the staged file runs in the
// client's check mode (common/install/self_check.h), and only a build that
// ends by itself with status 0 within trial_run_limit may replace the client.
// The updater and the client ship together, so a build that does not know the
// switch fails too.

#include <chrono>
#include <string>

inline constexpr std::chrono::seconds trial_run_limit{10};

// Runs the staged program `path` (a file-system path) in check mode, made
// executable first where the platform needs that. True when it passed; a
// failure is noted as the refusal's reason (updater/refusal_note.h).
bool staged_program_passes_trial(const std::string& path);
