/*
 * Brings the window into its starting state and routes its control events. Creation fills the
 * shared client values from the settings before app init runs, and reaches the skin and caption
 * only if the program goes on. Later events are looked up in one table and run against the window.
 */
#include "client/window/window_events.h"

#include <string>
#include <vector>

#include "client/app_init.h"
#include "client/client_state.h"
#include "client/services/service_page.h"
#include "client/skin/skin.h"
#include "client/window/event_table.h"
#include "client/window/main_window_layout.h"

namespace {

const std::vector<ControlEvent>& window_event_table()
{
    // Built on the first event and then reused.
    static const std::vector<ControlEvent> table = build_event_table(service_pages());
    return table;
}

}  // namespace

void on_window_created(MainWindow& window, SettingsReader read_settings)
{
    app_version = client_version;

    apply_client_settings(read_settings());
    app_init_url = client_settings.app_init_url;
    app_key = client_settings.app_key;

    // When the client hands over to the updater, nothing of the window's creation follows.
    if (run_app_init(window) == AppInitOutcome::program_ended) return;

    apply_skin();

    window.set_caption(std::string(main_window_design_caption) + " v" + app_version);
}

void on_control_event(MainWindow& window, Control control)
{
    if (const auto event = find_control_event(window_event_table(), control)) run_control_event(window, *event);
}
