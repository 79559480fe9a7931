/*
 * Ends the program through an exchangeable hook or, without one, std::exit.
 */
#include "client/program_end.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<ProgramEndHook> program_end_hook{nullptr};

}  // namespace

void end_program(int exit_code)
{
    // Loaded once, so test and call use the same pointer.
    if (const ProgramEndHook hook = program_end_hook.load()) return hook(exit_code);
    std::exit(exit_code);
}

ProgramEndHook replace_program_end(ProgramEndHook hook) { return program_end_hook.exchange(hook); }
