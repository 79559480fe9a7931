/*
 * Holds the constant table of service pages and the helpers that turn a mode or a page into
 * request text. Each record ties a page's controls to its handlers and port, and names its host by
 * a member pointer, so the host is read from whichever settings are passed at the time of the
 * call. The region pointers likewise lead to variables outside the table, while a page without a
 * region list leaves its pointer null.
 */
#include <array>

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/services/service_page.h"

namespace {

using C = Control;

// 按钮_查询权限码_熊猫 has no handler: the Panda service offers no status query.
const std::array<ServicePage, 3> pages{{
    {
        .page = Page::panda,
        .port = "6969",
        .host = &Settings::panda_host,
        .code_box = C::编辑框_输入权限码_熊猫,
        .fetch_button = C::按钮_获取权限码_熊猫,
        .distributor_body = "xz=3",
        .mode_radios = {C::单选框_检测不删除模式_熊猫, C::单选框_检测并删除模式_熊猫, C::单选框_检测屏蔽模式_熊猫},
        .qr_button = {C::按钮_获取二维码_熊猫, panda_get_qr_code},
        .result_box = C::编辑框_返回数据_熊猫,
        .region_list = C::组合框_地区_熊猫,
        .region = &panda_region,
    },
    {
        .page = Page::star,
        .port = "5959",
        .host = &Settings::star_host,
        .code_box = C::编辑框_输入权限码_星星,
        .fetch_button = C::按钮_获取权限码_星星,
        .distributor_body = "xz=1",
        .mode_radios = {C::单选框_检测不删除模式_星星, C::单选框_检测并删除模式_星星, C::单选框_检测屏蔽模式_星星},
        .qr_button = {C::按钮_获取二维码_星星, star_get_qr_code},
        .result_box = C::编辑框_返回数据_星星,
        .region_list = std::nullopt,
    },
    {
        .page = Page::piggy,
        .port = "7979",
        .host = &Settings::piggy_host,
        .code_box = C::编辑框_输入权限码_小猪,
        .fetch_button = C::按钮_获取权限码_小猪,
        .distributor_body = "xz=3",
        .mode_radios = {C::单选框_检测不删除模式_小猪, C::单选框_检测并删除模式_小猪, C::单选框_检测屏蔽模式_小猪},
        .qr_button = {C::按钮_获取二维码_小猪, piggy_get_qr_code},
        .result_box = C::编辑框_返回数据_小猪,
        .region_list = C::组合框_地区_小猪,
        .region = &piggy_region,
        .extra_button = ServiceButton{C::按钮_查询权限码_小猪, piggy_query_code_status},
    },
}};

}  // namespace

std::span<const ServicePage> service_pages() { return pages; }

// The enumerator's number goes out as text, so reordering Mode would change the requests;
// detect_and_block gives "2".
std::string mode_text(Mode mode) { return std::to_string(static_cast<int>(mode)); }

std::string service_origin(const ServicePage& page, const Settings& settings)
{
    return "http://" + settings.*page.host + ":" + std::string(page.port);
}
