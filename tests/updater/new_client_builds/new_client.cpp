// Stand-ins for the clients of an update, built once for each part
// (NEW_CLIENT_COMES_UP, _CRASHES, _HANGS, PREVIOUS_CLIENT). The new ones start
// as the client does: they pass the trial run, and a start by the user watches
// the pending update first. The one that comes up confirms it as the client
// does once its window is shown; the others end before that. Each started one
// writes "started" beside itself: which one ran and what its environment said.
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "common/install/self_check.h"
#include "common/install/unconfirmed_start.h"
#include "common/install/update_target.h"
#include "common/install/update_undo.h"
#include "common/settings/settings.h"
#include "platform/file/file_system_path.h"

#ifndef _WIN32
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace {

std::string variable(const char* name)
{
    const std::string value = program_variable(name);
    return value.empty() ? "unset" : value;
}

void note_start(const std::string& what)
{
    std::ofstream(file_system_path(program_directory() + "/started"), std::ios::binary) << what;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == self_check_switch) return 0;
#ifdef PREVIOUS_CLIENT
    note_start("previous:" + variable(skip_update_variable) + ":" + variable(update_outcome_variable));
    return 0;
#else
    if (const std::optional<int> status = watch_unconfirmed_start(program_directory())) return *status;
#if defined(NEW_CLIENT_COMES_UP)
    confirm_update_came_up(program_directory());
    note_start("came up:" + variable(watched_start_variable));
    return 0;
#elif defined(NEW_CLIENT_CRASHES)
    // An illegal instruction: a crash on every system.
    __builtin_trap();
#else
    for (;;) {
#ifdef _WIN32
        Sleep(INFINITE);
#else
        pause();
#endif
    }
#endif
#endif
}
