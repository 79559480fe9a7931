#pragma once
// The app-init call at window creation: the endpoint's version, program name
// and notice, the update-log page, and the hand-off to the updater when the
// endpoint announces a newer version.

#include <string>
#include <string_view>

#include "client/window/main_window.h"
#include "common/install/release_version.h"  // is_newer_version

enum class AppInitOutcome {
    client_goes_on,
    program_ended,  // the updater was started and end_program() called
};

// Needs app_version, app_init_url and app_key set. Fills update_name and
// 编辑框_更新记录; shows a message box when no version came back. When the
// announced version is greater and the updater lies in the client's folder,
// starts it with update_name as its parameter text (in quotes when it holds a
// blank, see update_name_parameter) and ends the program. The
// client runs on instead, with a line on the update-log page, when update_name
// is no plain file name of the folder or when the updater started it again
// after a failed update (MARVOLI_SKIP_UPDATE=1), and with a message box when
// the updater could not be started.
AppInitOutcome run_app_init(MainWindow& window);

// Adds `line` (GBK) under the notice on the update-log page, as a line of the client's own ("* " first).
void add_update_log_line(MainWindow& window, std::string_view line);

// The folder in which the client looks for the updater, as a file-system path:
// the client's own folder. Tests point it at a folder of their own.
using UpdaterFolderReader = std::string (*)();
// nullptr: the client's own folder again. Returns the previous reader.
UpdaterFolderReader replace_updater_folder(UpdaterFolderReader reader);
