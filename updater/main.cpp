// update: replaces the client with the version the app-init endpoint offers.

#include "common/settings/settings.h"
#include "platform/process/native_command_line.h"
#include "platform/process/process_exit.h"
#include "platform/ui/ui_toolkit.h"
#include "updater/command_line.h"
#include "updater/download_status_callback.h"
#include "updater/staging_cleanup.h"
#include "updater/start_update.h"
#include "updater/ui_update_window.h"

int main(int argc, char** argv)
{
    allocate_download_callback_methods();
    clean_up_download_leftovers(program_directory());
    ui_start();
    // Lives until the process ends: the worker and download threads report to
    // it until then.
    auto* window = new UiUpdateWindow;
    // Where the platform keeps the command line as one text, its own splitting
    // rules are the ones that count; elsewhere the line is rebuilt from the arguments.
    const std::string command_line = native_command_line().value_or(rebuilt_command_line(argc, argv));
    if (!start_update(*window, command_line)) return 0;
    window->show();
    const int status = ui_run();
    // A closed window ends the program at once, in every state: an unfinished
    // request or download ends with the process, not after it, and its
    // staged file goes with the registered clean-up.
    end_process_now(status);
}
