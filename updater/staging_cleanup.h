#pragma once
// The download's temporary file never outlives the updater: the ones that
// earlier runs left behind (a killed updater) are removed at start, and the one
// being written is removed when the program ends abruptly, which skips the
// download thread's own clean-up.

#include <string>

// Removes the temporary download files in `directory` whose updater has ended,
// and from now on removes this process's unfinished ones when it ends early:
// through end_process_now (how a closed window ends the program) or on a
// signal that asks it to end (platform/process/process_exit.h).
void clean_up_download_leftovers(const std::string& directory);
