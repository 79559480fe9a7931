// The Star page's QR button: a login for the access code and mode, then the
// QR code of that session. Star has no regions: its requests carry "-1".

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"
#include "client/services/session_login.h"

std::optional<std::string> star_get_qr_code(MainWindow& window, const ServicePage& page, const ServiceContext& context)
{
    // The code is checked exactly as typed, before the mode.
    const std::string access_code = window.text(page.code_box);
    if (access_code.empty()) {
        window.message_box("请输入权限码，点击右侧【获取权限码】", "提示");
        return std::nullopt;
    }
    if (context.mode.empty()) {
        window.message_box("请选择您需要的【清粉模式】后进行获取登录二维码", "提示");
        return std::nullopt;
    }
    window.append_text(page.result_box, "* 正在获取二维码请等待...\r\n");
    qr_pictures.begin_attempt(window, page.page);
    const SessionService service{
        .page = page.page,
        .origin = service_origin(page, client_settings),
        .access_code = access_code,
        .proxy_id = "-1",
        .result_box = page.result_box,
        .line_prefix = "* ",
        .success_line = "* 二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n",
    };
    return run_session_login(window, service, context.mode);
}
