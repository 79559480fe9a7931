#include "client/services/session_login.h"

#include "client/services/service_request.h"

namespace {

std::string login_url(const SessionService& service, std::string_view mode)
{
    return service.origin + "/api/index4/login?cdKey=" + service.access_code + "&type=" + std::string(mode) +
           "&session=&proxyId=" + service.proxy_id + "&cid=-1";
}

std::string qr_url(const SessionService& service, std::string_view session, std::string_view mode)
{
    return service.origin + "/api/index4/qrcode?session=" + std::string(session) + "&type=" + std::string(mode) +
           "&cid=-1&logintype=0&proxyId=" + service.proxy_id;
}

// No prefix in the payload: no picture. True when a code shows.
bool run_qr_step(MainWindow& window, const SessionService& service, std::string_view session, std::string_view mode)
{
    const JsonDocument answer = ask_service(window, qr_url(service, session, mode));
    return show_qr_base64(window, service.page, qr_base64(answer.get_text("data.qrCodeBase64")));
}

}  // namespace

std::string run_session_login(MainWindow& window, const SessionService& service, std::string_view mode)
{
    const JsonDocument answer = ask_service(window, login_url(service, mode));
    // The code as its JSON text; the session is kept whatever the code says.
    const std::string code = service_code(answer);
    std::string session = answer.get_text("data.session");
    if (code == "1") {
        // Success is told only when a code shows.
        const bool shown = run_qr_step(window, service, session, mode);
        window.append_text(service.result_box,
                           shown ? std::string(service.success_line) : qr_failure_line(service.line_prefix));
    } else if (!code.empty()) {
        // A refusal: the service's message in a box, then as a line.
        const std::string message = answer.get_text("msg");
        window.message_box(message + "\r\n", "提示");
        window.append_text(service.result_box, std::string(service.line_prefix) + message + "\r\n");
    } else {
        // No answer, no JSON or no code. The box's last line tells it too, below
        // the one that said a code was on its way.
        window.message_box(no_answer_message);
        window.append_text(service.result_box, no_answer_line(service.line_prefix));
    }
    return session;
}
