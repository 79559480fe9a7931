#include "client/services/session_login.h"

#include "client/client_state.h"
#include "client/services/service_request.h"

namespace {

std::string login_url(const SessionService& service)
{
    return service.origin + "/api/index4/login?cdKey=" + service.access_code + "&type=" + current_mode +
           "&session=&proxyId=" + service.proxy_id + "&cid=-1";
}

std::string qr_url(const SessionService& service)
{
    return service.origin + "/api/index4/qrcode?session=" + current_session + "&type=" + current_mode +
           "&cid=-1&logintype=0&proxyId=" + service.proxy_id;
}

void run_qr_step(MainWindow& window, const SessionService& service)
{
    // 1. Send the QR request for the session; convert and parse the answer.
    const JsonDocument answer = ask_service(window, qr_url(service));
    // 2.-4. Cut the payload after its prefix, decode it and show it (no prefix: no picture).
    show_qr_base64(window, qr_base64(answer.get_text("data.qrCodeBase64")));
    // 5. The document goes with the step.
}

}  // namespace

void run_session_login(MainWindow& window, const SessionService& service)
{
    // 1. Send the login; convert and parse the answer.
    const JsonDocument answer = ask_service(window, login_url(service));
    // 2. The code as its JSON text; the session is kept whatever the code says.
    const std::string code = service_code(answer);
    current_session = answer.get_text("data.session");
    if (code == "1") {
        // 3. The QR step, then the success line whatever that step brought.
        run_qr_step(window, service);
        window.append_text(service.result_box, service.success_line);
    } else if (!code.empty()) {
        // 4. A refusal: the service's message in a box, then as a line.
        const std::string message = answer.get_text("msg");
        window.message_box(message + "\r\n", "提示");
        window.append_text(service.result_box, std::string(service.refusal_prefix) + message + "\r\n");
    } else {
        // 5. No answer, no JSON or no code.
        window.message_box("接口失效，请等待恢复！");
    }
    // 6. The document goes with the step.
}
