/*
 * Holds the single copy of the state that the updater's threads share.
 */
#include "updater/update_state.h"

std::string app_init_url;
std::string app_key;
std::string update_public_key;
std::string target_name;
std::string run_directory;
std::string update_url;

// Starts at 0, which also means success, so it tells nothing until a download has run.
std::atomic<std::int32_t> download_status{0};

std::string download_url;
std::string download_path;
DownloadExpectations download_expectations;
bool progress_enabled = false;
UpdateWindow* progress_target = nullptr;
