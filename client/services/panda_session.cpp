// 按钮_获取二维码_熊猫: one form post that answers with the QR code; no session is kept.

#include "client/client_state.h"
#include "client/services/login_checks.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"

void panda_get_qr_code(MainWindow& window)
{
    const std::string access_code = window.text(Control::编辑框_输入权限码_熊猫);
    // Checks: an access code, a mode and a region; then the waiting line.
    if (!region_login_checks_pass(window, access_code, panda_region)) return;
    window.append_text(Control::编辑框_返回数据_熊猫, "* 正在请求获取二维码中...\r\n");

    // Login step 1: post the form; convert and parse the answer.
    const std::string body = "proxyId=" + panda_region + "&cid=&cdKey=" + access_code + "&type=" + current_mode;
    const JsonDocument answer = ask_service(
        window, service_origin(client_settings.panda_host, "6969") + "/api/index4/login", {.method = 1, .body = body});
    // 2. The QR payload after its prefix.
    const std::string base64 = qr_base64(answer.get_text("data.QrBase64"));
    // 3. Code and message.
    const std::string code = service_code(answer);
    const std::string message = answer.get_text("msg");
    // 4.-5. The message line in every case; on success the picture, after the line.
    window.append_text(Control::编辑框_返回数据_熊猫, "* " + message + "\r\n");
    if (code == "1") show_qr_base64(window, base64);
    // 6. The document goes with the step.
}
