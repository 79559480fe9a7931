#include "client/app_init.h"

#include <algorithm>
#include <atomic>

#include "client/client_state.h"
#include "client/program_end.h"
#include "common/http/web_request.h"
#include "common/json/json_document.h"
#include "common/settings/settings.h"
#include "common/text/encoding.h"
#include "platform/shell/shell.h"

namespace {

std::atomic<UpdaterFolderReader> updater_folder_reader{nullptr};

std::string updater_folder()
{
    const UpdaterFolderReader reader = updater_folder_reader.load();
    return reader ? reader() : program_directory();
}

}  // namespace

bool is_newer_version(std::string_view own, std::string_view announced)
{
    return std::lexicographical_compare(own.begin(), own.end(), announced.begin(), announced.end(),
                                        [](char a, char b) {
                                            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                        });
}

UpdaterFolderReader replace_updater_folder(UpdaterFolderReader reader)
{
    return updater_folder_reader.exchange(reader);
}

AppInitOutcome run_app_init(MainWindow& window)
{
    JsonDocument answer;
    answer.parse(utf8_to_gbk(web_request(app_init_url, {.method = HttpMethod::post, .body = "safecode=" + app_key})));
    const std::string version = answer.get_text("data.version");
    update_name = answer.get_text("data.name");
    window.replace_text(Control::编辑框_更新记录, answer.get_text("data.notice"));

    if (version.empty()) {
        window.message_box("网络请求连接失败！请检查网络是否正常。");
        return AppInitOutcome::client_goes_on;
    }
    if (!is_newer_version(app_version, version)) return AppInitOutcome::client_goes_on;

    // The folder is a file-system path; the probe takes the system's GBK texts.
    const std::string updater_path = updater_folder() + "/update" + std::string(executable_suffix);
    if (!file_exists(utf8_to_gbk(updater_path))) return AppInitOutcome::client_goes_on;

    // Whether the updater really started is not looked at: the client ends either way.
    shell_open(updater_path, update_name);
    end_program(0);
    return AppInitOutcome::program_ended;
}
