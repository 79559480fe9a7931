#include "client/window/window_events.h"

#include <array>
#include <string>

#include "client/app_init.h"
#include "client/client_state.h"
#include "client/window/main_window_layout.h"
#include "client/window/regions.h"
#include "client/services/service_actions.h"
#include "client/skin/skin.h"

namespace {

struct LeftButton {
    Control button;
    int page;
    bool clears_mode;  // the service pages ask for a mode again
};

constexpr std::array<LeftButton, 5> left_buttons{{
    {Control::按钮_熊猫清粉, 0, true},
    {Control::按钮_星星清粉, 1, true},
    {Control::按钮_小猪清粉, 2, true},
    {Control::按钮_使用帮助, 3, false},
    {Control::按钮_更新记录, 4, false},
}};

struct ModeRadio {
    Control radio;
    const char* mode;
    Control result_box;  // the result box of the radio's own page
};

constexpr std::array<ModeRadio, 9> mode_radios{{
    {Control::单选框_检测不删除模式_熊猫, "0", Control::编辑框_返回数据_熊猫},
    {Control::单选框_检测并删除模式_熊猫, "1", Control::编辑框_返回数据_熊猫},
    {Control::单选框_检测屏蔽模式_熊猫, "2", Control::编辑框_返回数据_熊猫},
    {Control::单选框_检测不删除模式_星星, "0", Control::编辑框_返回数据_星星},
    {Control::单选框_检测并删除模式_星星, "1", Control::编辑框_返回数据_星星},
    {Control::单选框_检测屏蔽模式_星星, "2", Control::编辑框_返回数据_星星},
    {Control::单选框_检测不删除模式_小猪, "0", Control::编辑框_返回数据_小猪},
    {Control::单选框_检测并删除模式_小猪, "1", Control::编辑框_返回数据_小猪},
    {Control::单选框_检测屏蔽模式_小猪, "2", Control::编辑框_返回数据_小猪},
}};

struct RegionList {
    Control list;
    std::string* region;
    Control result_box;
};

const std::array<RegionList, 2> region_lists{{
    {Control::组合框_地区_熊猫, &panda_region, Control::编辑框_返回数据_熊猫},
    {Control::组合框_地区_小猪, &piggy_region, Control::编辑框_返回数据_小猪},
}};

// The buttons that reach a service or the code distributor.
struct ActionButton {
    Control button;
    void (*action)(MainWindow&);
};

constexpr std::array<ActionButton, 7> action_buttons{{
    {Control::按钮_获取二维码_星星, star_get_qr_code},
    {Control::按钮_获取二维码_小猪, piggy_get_qr_code},
    {Control::按钮_查询权限码_小猪, piggy_query_code_status},
    {Control::按钮_获取二维码_熊猫, panda_get_qr_code},
    {Control::按钮_获取权限码_熊猫, panda_fetch_access_code},
    {Control::按钮_获取权限码_星星, star_fetch_access_code},
    {Control::按钮_获取权限码_小猪, piggy_fetch_access_code},
}};

void on_left_button(MainWindow& window, const LeftButton& button)
{
    window.select_page(button.page);
    if (button.clears_mode) current_mode.clear();
}

void on_mode_chosen(MainWindow& window, const ModeRadio& radio)
{
    current_mode = radio.mode;
    window.append_text(radio.result_box, "* 选择模式：" + window.text(radio.radio) + "\r\n");
}

void on_region_chosen(MainWindow& window, const RegionList& list)
{
    const std::string code = region_code(window.chosen_index(list.list));
    if (!code.empty()) *list.region = code;
    window.append_text(list.result_box, "* 选择地区：" + window.text(list.list) + "\r\n");
}

}  // namespace

void on_window_created(MainWindow& window, SettingsReader read_settings)
{
    app_version = client_version;

    apply_client_settings(read_settings());
    app_init_url = client_settings.app_init_url;
    app_key = client_settings.app_key;

    // When the client hands over to the updater, nothing of the window's creation follows.
    if (run_app_init(window) == AppInitOutcome::program_ended) return;

    apply_skin();

    window.set_caption(std::string(main_window_design_caption) + " v" + app_version);
}

void on_control_event(MainWindow& window, Control control)
{
    for (const auto& button : left_buttons)
        if (button.button == control) return on_left_button(window, button);
    for (const auto& radio : mode_radios)
        if (radio.radio == control) return on_mode_chosen(window, radio);
    for (const auto& list : region_lists)
        if (list.list == control) return on_region_chosen(window, list);
    for (const auto& button : action_buttons)
        if (button.button == control) return button.action(window);

    // Every other control, 按钮_查询权限码_熊猫 among them (it has no action by design), is left alone.
}
