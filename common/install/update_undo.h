#pragma once
// Keeping the previous client until a new one has come up once, shared by the
// updater (which keeps it, starts the new client and watches it) and the client
// (which confirms its first start, or undoes an update whose client never came
// up). Both files lie in the installation folder under names that the update
// name rule refuses (common/install/update_target.h), so no update can ever
// write over them:
// - the previous client, "marvoli-previous" plus the executable suffix, a copy
//   of the replaced file byte for byte;
// - "marvoli-undone" plus the suffix, where an undone client's file goes
//   while the previous one is put back (until the program running from it ends);
// - "marvoli-update-pending", which says that the client named in it was
//   installed and has not come up yet, and how many starts by the user failed.
// A client comes up when its window is shown and its start has finished; it
// then removes the previous copy and last the pending file, whose going is the
// sign a watching program waits for.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/shell.h"

inline constexpr std::string_view previous_client_stem = "marvoli-previous";
inline constexpr std::string_view undone_client_stem = "marvoli-undone";
inline constexpr std::string_view pending_update_file_name = "marvoli-update-pending";

// Set to "1" for a client that a watching program started: that client does
// not watch a start of its own.
inline constexpr const char* watched_start_variable = "MARVOLI_WATCHED_START";
// A GBK line on the outcome of the last update, for the update-log page of the
// client that the updater (or an undoing client) starts.
inline constexpr const char* update_outcome_variable = "MARVOLI_UPDATE_OUTCOME";

// How long a new client may take to come up, its app-init request included.
inline constexpr std::chrono::seconds come_up_limit{60};
// The user's starts of a new client that may fail before it is undone.
inline constexpr int failed_starts_before_undo = 2;

struct PendingUpdate {
    std::string target;     // the installed client's file name in the folder (UTF-8)
    int failed_starts = 0;  // starts by the user that did not come up
};

// The previous client's path in `folder` (file-system paths throughout).
std::string previous_client_path(const std::string& folder);

std::string undone_client_path(const std::string& folder);

// Just before an update replaces `target`: copies it, when it exists, to the
// previous client's place in its folder. False when it exists and could not be
// copied whole.
bool keep_previous_client(const std::string& target);
// Removes the previous copy, an undone client's file and the pending file:
// the update was not installed, or its client came up.
void drop_previous_client(const std::string& folder);

// After the new client went in place: notes it as pending. False when the note could not be written.
bool note_pending_update(const std::string& folder, const PendingUpdate& pending);
// The pending update; nothing when every update has come up or been undone.
std::optional<PendingUpdate> pending_update(const std::string& folder);

// A new client that came up: the previous copy goes, then the pending file.
// True when an update was pending.
bool confirm_update_came_up(const std::string& folder);

// Puts the previous client back in place of the pending one, byte for byte
// (a renaming, not a copy), and removes the pending file; where no client was
// replaced, the new file goes. The new file is renamed aside first, since a
// program running from it may be renamed where it may not be replaced; it
// goes within `patience` once no program holds it (a program that has just
// ended may hold it a moment longer), else with the next update. Gives the client to start now: the one put back,
// or the usual client where none was replaced; nothing when nothing could be
// put back.
std::optional<std::string> put_previous_client_back(const std::string& folder, const PendingUpdate& pending,
                                                    std::chrono::milliseconds patience);

// Forgets the pending update, which can no longer be undone; the files stay.
void forget_pending_update(const std::string& folder);

// Why a watched start of a new client did not come up, as a GBK phrase.
std::string why_not_came_up(const WatchedStart& start);

// The lines on the last update's outcome, GBK, for the update-log page and
// the updater's last screen.
std::string came_up_outcome_line();
std::string undone_outcome_line(const WatchedStart& start);
std::string refused_outcome_line(std::string_view reason);
