#pragma once
// A client that the user starts while the last update has not come up yet
// (common/install/update_undo.h) starts the new client under watch instead of
// running itself: the start is the new client's first, and a new client that
// dies before it comes up must not leave the user without a program.

#include <optional>
#include <string>

// Does nothing (nothing returned) unless an update in `folder` is pending and
// this client was not started under watch itself. Otherwise starts the pending
// client with MARVOLI_WATCHED_START=1 and waits, up to come_up_limit, for it to
// come up; the status to end with is returned: 0 when it came up. A start that
// did not come up is counted; at the second one the previous client is put
// back, byte for byte, and started with the update check skipped and the
// reason in MARVOLI_UPDATE_OUTCOME; when it cannot be put back, the pending
// update is forgotten and this client runs on (nothing returned).
std::optional<int> watch_unconfirmed_start(const std::string& folder);
