#include "updater/run_update.h"

#include <thread>

#include "common/http/web_request.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"
#include "platform/net/download.h"
#include "platform/shell/shell.h"
#include "updater/download_check.h"
#include "updater/download_status_callback.h"
#include "updater/program_file.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

namespace {

// The download goes to this file beside the target and is renamed into place
// only once it has arrived whole and passed its checks, so a failed, cut or
// tampered download never replaces a working program.
std::string staging_path_for(const std::string& target) { return target + ".download"; }

bool download_and_install(const std::string& target, const DownloadExpectations& expected, UpdateWindow& window)
{
    const std::string staged = staging_path_for(target);
    const bool installed = download_file(update_url, staged, &window, true) &&
                           download_is_trusted(staged, expected) && install_program_file(staged, target);
    if (!installed) remove_file_quietly(staged);
    return installed;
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
    const std::int32_t result =
        download_to_file(download_url, download_path, [&callback](std::uint64_t count, std::uint64_t total) {
            callback.methods->OnProgress(&callback, count, total, bind_status_downloading_data, nullptr);
        });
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
    JsonDocument answer;
    answer.parse(utf8_to_gbk(web_request(app_init_url, {.method = 1, .body = "safecode=" + app_key})));
    update_url = answer.get_text("data.updateurl");
    if (update_url.empty()) {
        window.set_label("获取下载链接失败！");
        window.message_box("获取下载链接失败！");
        return;
    }
    window.set_label(answer.get_text("data.notice"));

    const DownloadExpectations expected{answer.get_text("data.sha256"), answer.get_text("data.signature"),
                                        update_public_key};
    if (download_and_install(update_target_path(), expected, window)) {
        window.message_box("更新成功！请重新打开软件！");
        window.end_program();
    } else {
        window.message_box("更新失败！请联系管理员");
    }
}
