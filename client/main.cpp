// marvoli: start-up of the client.

#include <cstdlib>

#include "client/client_state.h"
#include "client/fltk_main_window.h"
#include "client/window_events.h"
#include "common/text/base64_payload.h"
#include "platform/ui/ui_toolkit.h"

int main()
{
    std::atexit(release_client_state);

    ui_start();
    // A long base64 decode keeps the window painting and answering.
    set_message_pump_hook(ui_process_pending_events);
    FltkMainWindow window;
    on_window_created(window);
    window.show();
    return ui_run();
}
