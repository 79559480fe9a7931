#pragma once
// The update worker: the app-init request, the notice, the download with its
// progress, the checks of what arrived, and the outcome.

#include <string>
#include <string_view>

class UpdateWindow;

// The routine of the update worker thread. Needs app_init_url, app_key,
// update_public_key, target_name and run_directory set. Asks the app-init
// endpoint for data.updateurl and data.notice, waits while the target program
// runs (saying so), downloads into the run directory under target_name, and
// reports the outcome through `window`. Whatever fails, and when the user
// cancels, an existing file of that name stays as it was and the old client is
// offered.
void run_update(UpdateWindow& window);

// Downloads `url` into the file `path` on a download thread and returns when it
// has ended, or at once when the user cancels (update_cancelled) before the file
// went in place: true on success. With `show_progress` the download moves the
// progress bar of `progress_window` (range 0 to 1000). Sets download_status.
bool download_file(std::string_view url, std::string_view path, UpdateWindow* progress_window, bool show_progress);

// The routine of the download thread (download_url into download_path).
void download_worker();

// When the user cancels, download_file returns at once; the cancel stops the
// transfer, which ends shortly after by itself (it can no longer put anything
// in place). Waits for such a download to end; the next download_file does too.
void wait_for_abandoned_download();
