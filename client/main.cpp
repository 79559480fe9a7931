// marvoli: start-up of the client.

#include <cstdlib>

#include "client/client_state.h"
#include "client/fltk_main_window.h"
#include "client/window_events.h"
#include "platform/ui/ui_toolkit.h"

int main()
{
    // The client's global objects are made here, in this order, once they exist:
    // the MemoryModule, then the RegexObject.

    std::atexit(release_client_state);

    // The skin engine is loaded here from the program's own data through the
    // MemoryModule (load_skin_engine); its result is not looked at.

    ui_start();
    FltkMainWindow window;
    on_window_created(window);
    window.show();
    return ui_run();
}
