#pragma once
// The updater's global state: set by the created handler and the worker, lives
// for the whole run. Texts are GBK; paths named "directory" or "path" are
// file-system paths.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "updater/download_check.h"

class UpdateWindow;

extern std::string app_init_url;
extern std::string app_key;            // secret: never shown or logged
extern std::string update_public_key;  // base64 Ed25519 public key; empty: downloads are not signed
extern std::string target_name;        // the first command-line argument: the stem of the file to write
extern std::string run_directory;      // the folder of the updater's own program file, no trailing '/'
extern std::string update_url;         // data.updateurl of the app-init answer

// The file the update is written to: run_directory + "/" + target_name + the
// platform's executable suffix, as a file-system path.
std::string update_target_path();

// 1 while a download runs; afterwards its result (0 on success). Written once by
// the download thread, waited on by the worker.
extern std::atomic<std::int32_t> download_status;
inline constexpr std::int32_t download_running = 1;

// Written by the worker before the download thread starts, only read afterwards.
extern std::string download_url;
extern std::string download_path;
extern DownloadExpectations download_expectations;  // what the downloaded file must meet to be put in place
extern bool progress_enabled;
extern UpdateWindow* progress_target;  // the window whose 进度条1 OnProgress moves

// The user's cancel: the Cancel button, or the close box while the update has
// not settled. Read by the worker and by the download's progress reports.
extern std::atomic<bool> update_cancelled;
// True once the worker has shown its outcome and left the window to the user:
// from then on the close box and the Cancel button close the window.
extern std::atomic<bool> update_settled;
// Between the arrived file going in place and the user's cancel, the first holds.
extern InstallLatch install_latch;

// Sets update_cancelled and wakes the worker (any thread).
void request_update_cancel();
// Wakes the worker waiting in wait_for_update_event (any thread).
void wake_update_worker();
// Waits until `done()` holds, rechecked at every wake; gives up after `limit`.
// Returns done().
bool wait_for_update_event(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::milliseconds::max());
