#include "client/app_init.h"

#include <atomic>
#include <cstdlib>

#include "client/client_state.h"
#include "client/program_end.h"
#include "common/http/web_request.h"
#include "common/install/update_target.h"
#include "common/install/update_undo.h"
#include "common/json/json_document.h"
#include "common/settings/settings.h"
#include "common/text/encoding.h"
#include "common/text/file_probe.h"
#include "common/text/shown_notice.h"
#include "platform/shell/shell.h"

namespace {

std::atomic<UpdaterFolderReader> updater_folder_reader{nullptr};

std::string updater_folder()
{
    const UpdaterFolderReader reader = updater_folder_reader.load();
    return reader ? reader() : program_directory();
}

// Set by the updater when it starts the client again after a failed update.
bool update_skipped_this_run()
{
    const char* value = std::getenv(skip_update_variable);
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

void add_update_log_line(MainWindow& window, std::string_view line)
{
    const std::string shown = window.text(Control::编辑框_更新记录);
    const bool needs_break = !shown.empty() && !shown.ends_with('\n');
    window.append_text(Control::编辑框_更新记录,
                       std::string(needs_break ? "\r\n" : "") + "* " + std::string(line) + "\r\n");
}

UpdaterFolderReader replace_updater_folder(UpdaterFolderReader reader)
{
    return updater_folder_reader.exchange(reader);
}

AppInitOutcome run_app_init(MainWindow& window)
{
    // The window keeps painting while the answer is awaited (a start notice among them).
    Bytes reply;
    window.wait_for(
        [&] { reply = web_request(app_init_url, {.method = HttpMethod::post, .body = "safecode=" + app_key}); });
    JsonDocument answer;
    answer.parse(utf8_to_gbk(reply));
    const std::string version = answer.get_text("data.version");
    update_name = answer.get_text("data.name");
    window.replace_text(Control::编辑框_更新记录, shown_notice(answer.get_text("data.notice")));
    const bool skip_update = update_skipped_this_run();
    if (skip_update) add_update_log_line(window, "上次更新失败，已打开原来的软件，本次不检查更新。");
    // What became of that update, as the updater (or an undoing client) put it.
    if (const std::string outcome = program_variable(update_outcome_variable); skip_update && !outcome.empty())
        add_update_log_line(window, outcome);

    if (version.empty()) {
        window.message_box("网络请求连接失败！请检查网络是否正常。");
        return AppInitOutcome::client_goes_on;
    }
    if (!is_newer_version(app_version, version) || skip_update) return AppInitOutcome::client_goes_on;
    // The updater would write whatever the name says: only a plain file name of
    // the folder is handed over.
    if (!is_plain_update_stem(update_name)) {
        add_update_log_line(window, "新版本的文件名不合规，已拒绝此次更新。");
        return AppInitOutcome::client_goes_on;
    }

    // The folder is a file-system path; the probe takes the system's GBK texts.
    const std::string updater_path =
        updater_folder() + "/" + std::string(updater_program_stem) + std::string(executable_suffix);
    if (!file_exists(utf8_to_gbk(updater_path))) return AppInitOutcome::client_goes_on;

    // Ending without an updater would leave the user with nothing to run. The
    // name goes quoted when it holds a blank, so that the updater gets it whole.
    if (!shell_open(updater_path, update_name_parameter(update_name))) {
        window.message_box("无法启动更新程序！软件将继续运行，请联系管理员。");
        return AppInitOutcome::client_goes_on;
    }
    end_program(0);
    return AppInitOutcome::program_ended;
}
