// 按钮_获取二维码_小猪: a login for the access code, mode and region, then the
// QR code of that session.

#include "client/client_state.h"
#include "client/services/login_checks.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"
#include "client/services/session_login.h"

void piggy_get_qr_code(MainWindow& window)
{
    const std::string access_code = window.text(Control::编辑框_输入权限码_小猪);
    // Checks 1.-3.: an access code, a mode and a region.
    if (!region_login_checks_pass(window, access_code, piggy_region)) return;
    // 4. The waiting line, then the login step.
    window.append_text(Control::编辑框_返回数据_小猪, "* 正在请求获取二维码中...\r\n");
    const SessionService service{
        .origin = service_origin(client_settings.piggy_host, "7979"),
        .access_code = access_code,
        .proxy_id = piggy_region,
        .result_box = Control::编辑框_返回数据_小猪,
        .refusal_prefix = "Ps：",
        .success_line =
            "Ps：二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n",
    };
    run_session_login(window, service);
}
