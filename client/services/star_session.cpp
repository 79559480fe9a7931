// 按钮_获取二维码_星星: a login for the access code and mode, then the QR code
// of that session.

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"
#include "client/services/session_login.h"

void star_get_qr_code(MainWindow& window)
{
    const std::string access_code = window.text(Control::编辑框_输入权限码_星星);
    // Checks, in order. 1. An access code, exactly as typed.
    if (access_code.empty()) {
        window.message_box("请输入权限码，点击右侧【获取权限码】", "提示");
        return;
    }
    // 2. A mode.
    if (current_mode.empty()) {
        window.message_box("请选择您需要的【清粉模式】后进行获取登录二维码", "提示");
        return;
    }
    // 3. The waiting line, then the login step.
    window.append_text(Control::编辑框_返回数据_星星, "* 正在获取二维码请等待...\r\n");
    const SessionService service{
        .origin = service_origin(client_settings.star_host, "5959"),
        .access_code = access_code,
        .proxy_id = "-1",
        .result_box = Control::编辑框_返回数据_星星,
        .refusal_prefix = "* ",
        .success_line = "* 二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n",
    };
    run_session_login(window, service);
}
