#include "platform/process/process_exit.h"
#include "updater/staged_download.h"
#include "updater/staging_cleanup.h"

// A closed window ends the program through end_process_now; a killed updater runs
// nothing at all, and its file goes at the next start.
void clean_up_download_leftovers(const std::string& directory)
{
    remove_stale_staged_files(directory);
    at_process_end_now(remove_unfinished_staged_file);
}
