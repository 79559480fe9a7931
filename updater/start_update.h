#pragma once
// The updater window's created handler: settings, command line, first texts,
// and the start of the update worker.

#include <functional>
#include <string_view>

#include "common/settings/settings.h"

class UpdateWindow;

using SettingsReader = Settings (*)();
// Starts `work` on a thread of its own that nobody waits for.
using WorkerStarter = void (*)(std::function<void()> work);
void start_detached_worker(std::function<void()> work);

// Runs on the GUI thread once the window and its controls exist. Takes
// app_init_url, app_key and update_public_key from the settings and target_name
// from the command line's first argument. Without an argument it shows
// "下载参数不完整，请不要直接运行本软件" and returns false: the program is to
// end at once, with no request made. Otherwise it sets the label and caption,
// starts run_update(window) through `start_worker` and returns true.
bool start_update(UpdateWindow& window, std::string_view command_line, SettingsReader read_settings = load_settings,
                  WorkerStarter start_worker = start_detached_worker);
