// The Piggy page's QR button: a login for the access code, mode and region,
// then the QR code of that session.

#include "client/client_state.h"
#include "client/services/login_checks.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"
#include "client/services/session_login.h"

std::optional<std::string> piggy_get_qr_code(MainWindow& window, const ServicePage& page, const ServiceContext& context)
{
    const std::string access_code = window.text(page.code_box);
    if (!region_login_checks_pass(window, access_code, context.mode, context.region)) return std::nullopt;
    window.append_text(page.result_box, "* 正在请求获取二维码中...\r\n");
    qr_pictures.begin_attempt(window, page.page);
    const SessionService service{
        .page = page.page,
        .origin = service_origin(page, client_settings),
        .access_code = access_code,
        .proxy_id = context.region,
        .result_box = page.result_box,
        .line_prefix = "Ps：",
        .success_line =
            "Ps：二维码获取成功！有效期180秒！\r\n【登陆成功后,检测记录在扫码的微信文件传输助手中查看】\r\n",
    };
    return run_session_login(window, service, context.mode);
}
