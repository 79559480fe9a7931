#pragma once
// Starting the client from the updater once an update has ended, so that a
// failed update never leaves the user without a program to run.

#include <string>
#include <string_view>

// The client to start: the file the update was to replace (or has replaced)
// when the name is a plain one and the file is there, otherwise the usual
// client beside the updater. A file-system path.
std::string client_to_start();

// Starts the client at `path` without waiting for it. After a failed update it
// gets MARVOLI_SKIP_UPDATE=1 in its environment (and only there), so that it
// runs on instead of handing over to the updater again, and `outcome` (a GBK
// line on what became of the update, for its update-log page) in
// MARVOLI_UPDATE_OUTCOME. False when it could not be started.
bool start_client(const std::string& path, bool skip_update, std::string_view outcome = {});
