#include "common/install/unconfirmed_start.h"

#include <cstdlib>
#include <string_view>

#include "common/install/update_target.h"
#include "common/install/update_undo.h"

namespace {

bool started_under_watch()
{
    const char* value = std::getenv(watched_start_variable);
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

std::optional<int> watch_unconfirmed_start(const std::string& folder)
{
    if (started_under_watch()) return std::nullopt;
    std::optional<PendingUpdate> pending = pending_update(folder);
    if (!pending) return std::nullopt;

    const std::string client = folder + "/" + pending->target;
    const WatchedStart start = start_watched(
        client, {{watched_start_variable, "1"}}, [&folder] { return !pending_update(folder); }, come_up_limit);
    if (start.end == WatchedStart::End::came_up) return 0;
    if (++pending->failed_starts < failed_starts_before_undo) {
        note_pending_update(folder, *pending);
        return 1;
    }
    const std::optional<std::string> restored =
        put_previous_client_back(folder, *pending, std::chrono::milliseconds(0));
    if (!restored) {
        // Never a client that refuses every start: this one runs on as it is.
        forget_pending_update(folder);
        return std::nullopt;
    }
    const std::string outcome = undone_outcome_line(start);
    start_watched(
        *restored, {{skip_update_variable, "1"}, {update_outcome_variable, outcome}}, [] { return true; },
        come_up_limit);
    return 0;
}
