#include "updater/start_update.h"

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_settings.h"
#include "updater/command_line.h"
#include "updater/run_update.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

void start_detached_worker(std::function<void()> work) { std::thread(std::move(work)).detach(); }

bool start_update(UpdateWindow& window, std::string_view command_line, SettingsReader read_settings,
                  WorkerStarter start_worker)
{
    const Settings settings = read_settings();
    app_init_url = settings.app_init_url;
    app_key = settings.app_key;
    update_public_key = settings.update_public_key;
    // An unreadable CA file fails HTTPS later; say why at once.
    if (const std::string problem = net_set_extra_ca_file(settings.ca_file); !problem.empty())
        std::cerr << "marvoli: " << problem << "\n";

    const std::vector<std::string> arguments = command_line_arguments(command_line);
    if (arguments.empty()) {
        window.message_box("下载参数不完整，请不要直接运行本软件");
        return false;
    }
    target_name = arguments.front();
    run_directory = program_directory();

    window.set_label("正在获取，请稍等");
    window.set_caption("正在更新...");
    start_worker([&window] { run_update(window); });
    return true;
}
