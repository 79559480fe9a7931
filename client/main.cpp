// marvoli: start-up of the client.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "client/app_init.h"
#include "client/client_state.h"
#include "client/clock_speed.h"
#include "client/self_check.h"
#include "client/skin/skin.h"
#include "client/window/main_window_layout.h"
#include "client/window/start_notice.h"
#include "client/window/ui_main_window.h"
#include "client/window/window_events.h"
#include "common/install/unconfirmed_start.h"
#include "common/install/update_undo.h"
#include "common/settings/settings.h"
#include "platform/base/base64.h"
#include "platform/process/single_instance.h"
#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_toolkit.h"

namespace {

// MARVOLI_NO_SKIN set to anything but "" or "0" leaves the skin engine out, to
// see or compare the window unskinned.
bool skin_turned_off()
{
    const char* value = std::getenv("MARVOLI_NO_SKIN");
    return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace

int main(int argc, char** argv)
{
    // Where every control sits, for scripts that drive the window.
    if (argc == 2 && std::string_view(argv[1]) == "--print-layout") {
        std::fputs(layout_listing().c_str(), stdout);
        return 0;
    }
    // The check an updater runs on a new build before it installs it.
    if (asks_for_self_check(argc, argv)) return run_self_check();
    // The first start after an update, when the user makes it, watches the
    // new client come up and undoes the update when it does not.
    if (const std::optional<int> status = watch_unconfirmed_start(program_directory())) return *status;
    // One client per install folder and user: a second one would spend an access
    // code's uses twice. A second start brings the first one's window forward instead.
    SingleInstance instance("marvoli", program_directory());
    if (!instance.held()) {
        instance.bring_holder_forward();
        return 0;
    }
    // The display first, while this is the only thread (see ui_start).
    ui_start();
    ui_enable_threads();
    // A slow app-init answer keeps the main window back: the user sees meanwhile that the program started.
    StartNotice start_notice;
    start_client_state();
    start_skin(!skin_turned_off());

    const char* clock_speed = std::getenv("MARVOLI_CLOCK_SPEED");
    if (clock_speed != nullptr) qr_pictures.set_clock(clock_at_speed(clock_speed));

    // A long base64 decode keeps the window painting.
    set_message_pump_hook(ui_process_pending_events);
    UiMainWindow window;
    on_window_created(window);
    start_notice.end();  // the main window takes its place
    window.show();
    // Shown, and its start finished: a new client has come up, and the update is kept.
    if (confirm_update_came_up(program_directory())) add_update_log_line(window, came_up_outcome_line());
    // Showing the shown window again raises it.
    instance.on_request([&window] { ui_post([&window] { window.show(); }); });
    return ui_run();
}
