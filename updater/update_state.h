#pragma once
// The updater's global state: set by the created handler and the worker, lives
// for the whole run. Texts are GBK; paths named "directory" or "path" are
// file-system paths.

#include <atomic>
#include <cstdint>
#include <string>

#include "updater/download_check.h"

class UpdateWindow;

extern std::string app_init_url;
extern std::string app_key;            // secret: never shown or logged
extern std::string update_public_key;  // base64 Ed25519 public key; empty: downloads are not signed
extern std::string target_name;        // the first command-line argument: the stem of the file to write
extern std::string run_directory;      // the folder of the updater's own program file, no trailing '/'
extern std::string update_url;         // data.updateurl of the app-init answer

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
