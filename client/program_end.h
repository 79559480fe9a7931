#pragma once
// Ending the client from inside a handler. The exit routine registered at
// start-up runs; nothing after the call takes place. Tests replace the ending
// with a hook that records it and returns, so the callers must return at once
// after calling end_program().

// Ends the program with `exit_code` (through std::exit unless a hook is set).
void end_program(int exit_code);

using ProgramEndHook = void (*)(int exit_code);
// Puts `hook` in place of std::exit (nullptr: std::exit again); returns the previous hook.
ProgramEndHook replace_program_end(ProgramEndHook hook);
