#pragma once
// Ending the process at once, as a program ends whose threads may still be in
// the middle of their work: no destructor of static objects runs, only the
// clean-ups registered here.

// Registers `clean_up` to run when the process ends through end_process_now.
// Returns false when it could not be registered.
bool at_process_end_now(void (*clean_up)());

// Registers `clean_up` to run however the process ends before its time: through
// end_process_now and, where the system asks a process to end with a signal
// (terminate, interrupt, hang-up), on that signal, which then ends the process
// as it would have. A killed process runs nothing. `clean_up` must be safe in a
// signal handler. Returns false when it could not be registered.
bool at_process_end_early(void (*clean_up)());

// Runs the registered clean-ups, newest first, and ends the process with `status`.
[[noreturn]] void end_process_now(int status);
