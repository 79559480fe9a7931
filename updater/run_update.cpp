#include "updater/run_update.h"

#include <chrono>
#include <thread>

#include "common/http/web_request.h"
#include "common/install/update_target.h"
#include "common/install/update_undo.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"
#include "common/text/shown_notice.h"
#include "platform/net/http_address.h"
#include "platform/net/net_settings.h"
#include "platform/process/program_in_use.h"
#include "platform/shell/shell.h"
#include "updater/client_restart.h"
#include "updater/download_check.h"
#include "updater/download_status_callback.h"
#include "updater/new_client_start.h"
#include "updater/refusal_note.h"
#include "updater/staged_download.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

namespace {

constexpr std::string_view update_failed = "更新失败！请联系管理员";
constexpr std::string_view target_in_use = "程序仍在运行，请先关闭它";
constexpr std::string_view update_cancelled_caption = "已取消更新";
constexpr std::string_view ca_file_not_for_downloads =
    "注意：本平台的文件下载不使用 ca_file 设置，HTTPS 下载地址的证书须由系统信任。";

// A download the user cancelled stops by itself soon after (the cancel stops
// the transfer), but not at once: the platform's download may still read what
// is arriving. The worker does not wait for it; it can no longer put anything
// in place, and the next download waits for it to end.
std::thread abandoned_download;
constexpr std::string_view update_timed_out = "更新失败！下载超时，请稍后再试";

// Asks whether to start the old client, which is told why the update was not
// installed; true when it was asked for and started.
bool offer_client(UpdateWindow& window, std::string_view question, std::string_view why_not_installed)
{
    if (!window.ask(question)) return false;
    if (start_client(client_to_start(), true, refused_outcome_line(why_not_installed))) return true;
    window.message_box("无法启动软件！请联系管理员");
    return false;
}

// The window keeps the failure in its caption and offers the client that is
// there, which then runs without handing over to the updater again.
void report_failure(UpdateWindow& window, std::string_view failure)
{
    window.set_caption(failure);
    window.message_box(failure);
    // Once the client runs the updater has nothing left to show.
    if (offer_client(window, "是否打开原来的软件？（本次不再检查更新）", failure)) window.end_program();
    update_settled.store(true);
}

// After the user's cancel the old client is as it was: it is offered as after a
// failure, and the updater ends either way.
void report_cancelled(UpdateWindow& window)
{
    window.set_caption(update_cancelled_caption);
    window.set_label("已取消更新，原来的软件没有改动。");
    offer_client(window, "已取消更新。是否打开原来的软件？（本次不再检查更新）", update_cancelled_caption);
    update_settled.store(true);
    window.end_program();
}

// A program that runs cannot be replaced (Windows refuses to write it; Linux
// would leave the old one running). Says so and waits, looking again twice a
// second, until it has been closed; false when the user cancelled meanwhile.
bool wait_until_target_is_free(UpdateWindow& window, const std::string& notice)
{
    if (!program_in_use(update_target_path())) return true;
    window.set_caption(target_in_use);
    window.set_label(std::string(target_in_use) + "（关闭后将自动继续更新）");
    while (program_in_use(update_target_path())) {
        if (wait_for_update_event([] { return update_cancelled.load(); }, std::chrono::milliseconds(500))) return false;
    }
    window.set_caption("正在更新...");
    window.set_label(notice);
    return true;
}

// What the download must meet: the answer's digest, with a public key the
// publisher's statement about this name and version, and the trial run of
// the new client before it replaces the old one.
DownloadExpectations expectations_of(const JsonDocument& answer)
{
    return DownloadExpectations{.sha256 = answer.get_text("data.sha256"),
                                .statement_signature = answer.get_text("data.statement_signature"),
                                .public_key = update_public_key,
                                .trial_run = true,
                                .statement = answer.get_text("data.statement"),
                                .name = gbk_to_utf8(target_name),
                                .version = answer.get_text("data.version"),
                                // Kept until the new client has come up once, so that it can be undone.
                                .replaced = update_target_path()};
}

}  // namespace

void download_worker()
{
    fill_download_callback_methods(*download_callback_methods);
    if (progress_enabled) {
        progress_target->set_progress_range(0, 1000);
        progress_target->set_progress(0);
    }
    DownloadStatusCallback callback{download_callback_methods};
    DownloadVerifier verifier(download_expectations, &install_latch);
    const std::int32_t result = staged_download(download_url, download_path, callback, verifier);
    download_status.store(result);
    download_status.notify_all();
    wake_update_worker();
}

void wait_for_abandoned_download()
{
    if (abandoned_download.joinable()) abandoned_download.join();
}

bool download_file(std::string_view url, std::string_view path, UpdateWindow* progress_window, bool show_progress)
{
    allocate_download_callback_methods();  // already done at start-up in the program
    wait_for_abandoned_download();
    install_latch.reset();
    download_status.store(download_running);
    download_url = std::string(url);
    download_path = std::string(path);
    progress_enabled = show_progress;
    if (show_progress) progress_target = progress_window;

    std::thread download(download_worker);
    // Sleeps until the download thread writes its result or the user cancels; no polling.
    for (;;) {
        wait_for_update_event([] { return download_status.load() != download_running || update_cancelled.load(); });
        if (download_status.load() != download_running) break;
        // A file already going in place is let through: its result decides.
        if (install_latch.cancel()) {
            abandoned_download = std::move(download);
            return false;
        }
        wait_for_update_event([] { return download_status.load() != download_running; });
    }
    download.join();
    return download_status.load() == 0;
}

void run_update(UpdateWindow& window)
{
    // The name comes from the server through the client: anything but a plain
    // file name of the folder (a path, the updater, the settings) is refused
    // before anything is asked for or written.
    if (!is_plain_update_stem(target_name)) {
        window.set_label(update_failed);
        report_failure(window, update_failed);
        return;
    }

    JsonDocument answer;
    answer.parse(utf8_to_gbk(web_request(app_init_url, {.method = HttpMethod::post, .body = "safecode=" + app_key})));
    update_url = answer.get_text("data.updateurl");
    if (update_cancelled.load()) {
        report_cancelled(window);
        return;
    }
    if (update_url.empty()) {
        window.set_label("获取下载链接失败！");
        report_failure(window, "获取下载链接失败！");
        return;
    }
    const std::string notice = shown_notice(answer.get_text("data.notice"));
    window.set_label(notice);
    if (update_cancelled.load() || !wait_until_target_is_free(window, notice)) {
        report_cancelled(window);
        return;
    }

    download_expectations = expectations_of(answer);
    if (!download_file(update_url, update_target_path(), &window, true)) {
        // A copy kept for a file that then did not go in place.
        drop_previous_client(run_directory);
        if (install_latch.is_cancelled()) {
            report_cancelled(window);
            return;
        }
        // A server known only through ca_file cannot be reached by this platform's file download: say so.
        if (!net_file_downloads_trust_extra_ca && !net_extra_ca_file().empty() && http_scheme_length(update_url) == 8)
            window.set_label(notice + "\r\n\r\n" + std::string(ca_file_not_for_downloads));
        const std::string_view failure =
            download_status.load() == download_timed_out ? update_timed_out : update_failed;
        report_failure(window, refusal_text().value_or(std::string(failure)));
        return;
    }
    // Without the note nothing could undo the update later: the copy goes.
    if (!note_pending_update(run_directory, {gbk_to_utf8(target_name) + std::string(executable_suffix)}))
        // A copy kept for a file that then did not go in place.
        drop_previous_client(run_directory);
    if (window.ask("更新成功！是否现在打开新版软件？")) start_new_client(window);
    update_settled.store(true);
    window.end_program();
}
