// 按钮_获取权限码_熊猫, _星星 and _小猪: a free access code from the code
// distributor into the page's box, or, when none comes, the manual-claim QR
// image in the picture box.

#include <algorithm>

#include "client/services/busy_cursor.h"
#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "common/http/winhttp_request.h"
#include "common/json/json_document.h"
#include "platform/net/download.h"

namespace {

struct AccessCodePage {
    Control button;
    std::string_view form_body;
    Control code_box;
    Control result_box;
};

Bytes ask_distributor(MainWindow& window, std::string_view form_body)
{
    const BusyCursor busy(window);
    const HttpRequestOptions options{
        .method = 1,
        .body = std::string(form_body),
        .extra_headers = "X-Requested-With: XMLHttpRequest",
    };
    return winhttp_request(client_settings.distributor_url, options);
}

Bytes download_manual_claim_image(MainWindow& window)
{
    const BusyCursor busy(window);
    return download_bytes(client_settings.manual_claim_image_url);
}

void fetch_access_code(MainWindow& window, const AccessCodePage& page)
{
    // 1.-2. The distributor's answer, taken as text without conversion, parsed.
    JsonDocument answer;
    answer.parse(as_text_view(ask_distributor(window, page.form_body)));
    // 3. The code without its carriage returns.
    std::string code = answer.get_text("kami");
    std::erase(code, '\r');
    if (!code.empty()) {
        // 4. Into the access-code box after what it holds, the line with the code as
        //    read, and the button stays disabled.
        window.append_text(page.code_box, code);
        window.append_text(page.result_box, "* 获取权限码成功：" + answer.get_text("kami") + "\r\n");
        window.disable(page.button);
    } else {
        // 5. Tell the user, then show the manual-claim image (no picture when it cannot be had).
        window.message_box("获取权限码失败！请使用微信扫右侧二维码进入手动领取权限码！", "提示");
        window.set_picture(download_manual_claim_image(window));
    }
    // 6. The document goes with the handler.
}

}  // namespace

void panda_fetch_access_code(MainWindow& window)
{
    fetch_access_code(window, {Control::按钮_获取权限码_熊猫, "xz=3", Control::编辑框_输入权限码_熊猫,
                               Control::编辑框_返回数据_熊猫});
}

void star_fetch_access_code(MainWindow& window)
{
    fetch_access_code(window, {Control::按钮_获取权限码_星星, "xz=1", Control::编辑框_输入权限码_星星,
                               Control::编辑框_返回数据_星星});
}

void piggy_fetch_access_code(MainWindow& window)
{
    fetch_access_code(window, {Control::按钮_获取权限码_小猪, "xz=3", Control::编辑框_输入权限码_小猪,
                               Control::编辑框_返回数据_小猪});
}
