#include "updater/staging_cleanup.h"

#include <signal.h>

#include <cstdlib>

#include "updater/staged_download.h"

namespace {

void remove_and_end(int signal_number)
{
    remove_unfinished_staged_file();
    // The handler was installed to run once: the signal now ends the program as it would have.
    ::raise(signal_number);
}

}  // namespace

void clean_up_download_leftovers(const std::string& directory)
{
    remove_stale_staged_files(directory);
    std::at_quick_exit(remove_unfinished_staged_file);
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_flags = SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}
