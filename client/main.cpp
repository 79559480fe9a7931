// marvoli: start-up of the client.

#include <cstdlib>
#include <string_view>

#include "client/client_state.h"
#include "client/fltk_main_window.h"
#include "client/skin_binding.h"
#include "client/ui_skin_theme.h"
#include "client/window_events.h"
#include "platform/base/base64.h"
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

int main()
{
    ui_start();
    make_client_module();
    std::atexit(release_client_state);
    if (!skin_turned_off()) {
        set_skin_theme(&ui_skin_theme());
        load_skin_engine();
    }

    // A long base64 decode keeps the window painting and answering.
    set_message_pump_hook(ui_process_pending_events);
    FltkMainWindow window;
    on_window_created(window);
    window.show();
    return ui_run();
}
