#include "updater/client_restart.h"

#include <filesystem>
#include <system_error>

#include "common/install/update_target.h"
#include "common/install/update_undo.h"
#include "platform/file/file_system_path.h"
#include "platform/shell/shell.h"
#include "updater/update_state.h"

std::string client_to_start()
{
    if (is_plain_update_stem(target_name)) {
        const std::string target = update_target_path();
        std::error_code error;
        if (std::filesystem::is_regular_file(file_system_path(target), error)) return target;
    }
    return run_directory + "/" + std::string(client_program_stem) + std::string(executable_suffix);
}

bool start_client(const std::string& path, bool skip_update, std::string_view outcome)
{
    if (!skip_update) return shell_open(path, "");
    return start_watched(
               path, {{skip_update_variable, "1"}, {update_outcome_variable, outcome}}, [] { return true; },
               std::chrono::seconds(0))
               .end == WatchedStart::End::came_up;
}
