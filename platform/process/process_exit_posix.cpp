#include "platform/process/process_exit.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace {

// The clean-up the ending signals run (one: a signal handler reads it).
std::atomic<void (*)()> signal_clean_up{nullptr};

void clean_up_and_end(int signal_number)
{
    if (const auto clean_up = signal_clean_up.load()) clean_up();
    // The handler was installed to run once: the signal now ends the program as it would have.
    ::raise(signal_number);
}

}  // namespace

bool at_process_end_now(void (*clean_up)()) { return std::at_quick_exit(clean_up) == 0; }

bool at_process_end_early(void (*clean_up)())
{
    void (*none)() = nullptr;
    if (!signal_clean_up.compare_exchange_strong(none, clean_up) || !at_process_end_now(clean_up)) return false;
    struct sigaction action {};
    action.sa_handler = clean_up_and_end;
    action.sa_flags = SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
    return true;
}

void end_process_now(int status) { std::quick_exit(status); }
