#include "updater/new_client_start.h"

#include "updater/client_restart.h"
#include "updater/run_update.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

std::chrono::milliseconds new_client_come_up_limit = come_up_limit;

namespace {

constexpr std::string_view client_not_started = "无法启动软件！请联系管理员";

bool client_came_up() { return !pending_update(run_directory); }

}  // namespace

bool start_new_client(UpdateWindow& window)
{
    const std::optional<PendingUpdate> pending = pending_update(run_directory);
    if (!pending) {
        // Nothing to watch (the note could not be written): an ordinary start.
        if (start_watched(
                update_target_path(), {}, [] { return true; }, new_client_come_up_limit)
                .end != WatchedStart::End::came_up)
            window.message_box(client_not_started);
        return true;
    }
    const WatchedStart start =
        start_watched(update_target_path(), {{watched_start_variable, "1"}}, client_came_up, new_client_come_up_limit);
    if (start.end == WatchedStart::End::came_up) return true;

    const std::string outcome = undone_outcome_line(start);
    // The outcome in one line, as the restored client's update-log page says it.
    window.set_caption(outcome);
    window.set_label(outcome);
    const std::optional<std::string> restored =
        put_previous_client_back(run_directory, *pending, std::chrono::seconds(5));
    if (!restored) {
        window.message_box("更新失败！新版软件未能正常打开，且无法恢复原来的软件，请联系管理员");
        return false;
    }
    window.message_box(outcome);
    if (!start_client(*restored, true, outcome)) window.message_box(client_not_started);
    return false;
}
