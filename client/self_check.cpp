#include "client/self_check.h"

#include <string_view>

#include "client/client_state.h"
#include "client/skin/skin.h"
#include "client/window/ui_main_window.h"
#include "common/install/self_check.h"
#include "common/settings/settings.h"
#include "platform/ui/ui_toolkit.h"

bool asks_for_self_check(int argc, char** argv) { return argc == 2 && std::string_view(argv[1]) == self_check_switch; }

int run_self_check()
{
    // The same steps as a normal start, in its order, up to the app-init
    // request, which the check leaves out: a build is tried before anyone
    // trusts it, so it asks no server anything.
    ui_start();
    start_client_state();
    apply_client_settings(load_settings());
    // The engine always, whatever MARVOLI_NO_SKIN says: the check is whether
    // this build's engine loads from its own data on this machine.
    start_skin(true);
    if (!skin_engine_loaded()) return 2;
    {
        UiMainWindow window;  // built, never shown
        apply_skin();
    }
    release_client_state();
    return 0;
}
