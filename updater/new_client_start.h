#pragma once
// The first start of a newly installed client, from the updater's offer: the
// updater watches it come up (common/install/update_undo.h) and undoes the
// update when it does not.

#include <chrono>

#include "common/install/update_undo.h"

class UpdateWindow;

// How long the new client may take to come up; tests set a shorter one.
extern std::chrono::milliseconds new_client_come_up_limit;

// Starts the pending new client with MARVOLI_WATCHED_START=1 and waits until it
// has come up. When it ends or crashes first, cannot be started, or stays
// silent past new_client_come_up_limit (it is then ended), the previous client
// goes back in place byte for byte and is started with the update check
// skipped and the reason in MARVOLI_UPDATE_OUTCOME; the caption, the label and
// a message box say so in that line (undone_outcome_line). True when the new client came up.
bool start_new_client(UpdateWindow& window);
