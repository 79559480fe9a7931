#include "updater/staging_cleanup.h"

#include "platform/process/process_exit.h"
#include "updater/staged_download.h"

// A killed updater runs nothing at all: its file goes at the next start.
void clean_up_download_leftovers(const std::string& directory)
{
    remove_stale_staged_files(directory);
    at_process_end_early(remove_unfinished_staged_file);
}
