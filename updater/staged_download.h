#pragma once
// The download of the new program: into a staged file beside the program it
// replaces, checked, and only then put in its place in one step, so that the
// old program stays whole whatever fails.

#include <cstdint>
#include <string>

#include "platform/net/download.h"
#include "updater/download_check.h"
#include "updater/download_status_callback.h"

// How long the whole download of an update may take, redirects included: ten
// minutes. Tests set a shorter one.
inline constexpr long update_download_deadline_default_ms = 10 * 60 * 1000;
extern long update_download_deadline_ms;

// Downloads `url` into a staged file in the staging folder
// "<target>.part<process id>-<number>" (platform/net/download_parts.h),
// reports the progress to `callback`, lets `verifier` decide on the arrived
// file and moves it over `target` (a file-system path). Returns 0 on success,
// download_timed_out when update_download_deadline_ms passed first, otherwise
// another failure code; then no staged file is left and `target` is as it was.
// A cancel through install_latch stops the transfer itself.
std::int32_t staged_download(const std::string& url, const std::string& target, DownloadStatusCallback& callback,
                             DownloadVerifier& verifier);

// Removes the staged files and their staging folders in `directory` whose
// updater has ended (or, for this process, that no download of it is writing);
// nothing of the user's, whatever its name.
void remove_stale_staged_files(const std::string& directory);

// Removes the staged file of the download running now, if any. Only unlinks
// fixed paths: safe in a signal handler and at quick_exit.
void remove_unfinished_staged_file();
