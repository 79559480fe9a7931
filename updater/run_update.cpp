#include "updater/run_update.h"

#include <thread>

#include "common/http/web_request.h"
#include "common/install/update_target.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"
#include "platform/shell/shell.h"
#include "updater/client_restart.h"
#include "updater/download_check.h"
#include "updater/download_status_callback.h"
#include "updater/staged_download.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

namespace {

constexpr std::string_view update_failed = "更新失败！请联系管理员";
constexpr std::string_view update_timed_out = "更新失败！下载超时，请稍后再试";

// Asks whether to start the client; true when it was asked for and started.
bool offer_client(UpdateWindow& window, std::string_view question, bool skip_update)
{
    if (!window.ask(question)) return false;
    if (start_client(client_to_start(), skip_update)) return true;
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
    if (offer_client(window, "是否打开原来的软件？（本次不再检查更新）", true)) window.end_program();
}

}  // namespace

std::string update_target_path()
{
    return run_directory + "/" + gbk_to_utf8(target_name) + std::string(executable_suffix);
}

void download_worker()
{
    fill_download_callback_methods(*download_callback_methods);
    if (progress_enabled) {
        progress_target->set_progress_range(0, 1000);
        progress_target->set_progress(0);
    }
    DownloadStatusCallback callback{download_callback_methods};
    DownloadVerifier verifier(download_expectations);
    const std::int32_t result = staged_download(download_url, download_path, callback, verifier);
    download_status.store(result);
    download_status.notify_all();
}

bool download_file(std::string_view url, std::string_view path, UpdateWindow* progress_window, bool show_progress)
{
    allocate_download_callback_methods();  // already done at start-up in the program
    download_status.store(download_running);
    download_url = std::string(url);
    download_path = std::string(path);
    progress_enabled = show_progress;
    if (show_progress) progress_target = progress_window;

    std::thread download(download_worker);
    // Sleeps until the download thread writes its result; no polling.
    download_status.wait(download_running);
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
    answer.parse(utf8_to_gbk(web_request(app_init_url, {.method = 1, .body = "safecode=" + app_key})));
    update_url = answer.get_text("data.updateurl");
    if (update_url.empty()) {
        window.set_label("获取下载链接失败！");
        report_failure(window, "获取下载链接失败！");
        return;
    }
    window.set_label(answer.get_text("data.notice"));

    download_expectations = {answer.get_text("data.sha256"), answer.get_text("data.signature"), update_public_key};
    if (!download_file(update_url, update_target_path(), &window, true)) {
        report_failure(window, download_status.load() == download_timed_out ? update_timed_out : update_failed);
        return;
    }
    offer_client(window, "更新成功！是否现在打开新版软件？", false);
    window.end_program();
}
