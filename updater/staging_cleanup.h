#pragma once
// The download's temporary file never outlives the updater: the ones that
// earlier runs left behind (a killed updater) are removed at start, and the one
// being written is removed when the program ends abruptly, which skips the
// download thread's own clean-up.

#include <string>

// Removes the temporary download files in `directory` whose updater has ended,
// and from now on removes this process's unfinished ones at quick_exit (how a
// closed window ends the program) and on SIGTERM, SIGINT and SIGHUP (after
// which the signal ends the program as it would have).
void clean_up_download_leftovers(const std::string& directory);
