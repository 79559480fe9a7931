// The Panda page's QR button: one form post that answers with the QR code; no
// session is kept.

#include "client/client_state.h"
#include "client/services/login_checks.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"

std::optional<std::string> panda_get_qr_code(MainWindow& window, const ServicePage& page, const ServiceContext& context)
{
    const std::string access_code = window.text(page.code_box);
    if (!region_login_checks_pass(window, access_code, context.mode, context.region)) return std::nullopt;
    window.append_text(page.result_box, "* 正在请求获取二维码中...\r\n");
    qr_pictures.begin_attempt(window, page.page);

    const std::string body = "proxyId=" + context.region + "&cid=&cdKey=" + access_code + "&type=" + context.mode;
    const JsonDocument answer = ask_service(window, service_origin(page, client_settings) + "/api/index4/login",
                                            {.method = HttpMethod::post, .body = body});
    const std::string base64 = qr_base64(answer.get_text("data.QrBase64"));
    const std::string code = service_code(answer);
    const std::string message = answer.get_text("msg");
    // A refusal: the service's message line alone. Success: the message line,
    // then the picture; when no picture comes, a line that says so instead.
    if (code != "1" || show_qr_base64(window, page.page, base64))
        window.append_text(page.result_box, "* " + message + "\r\n");
    else
        window.append_text(page.result_box, qr_failure_line("* "));
    // No usable answer leaves that line empty: a last line says what happened.
    if (code.empty()) window.append_text(page.result_box, no_answer_line("* "));
    return std::nullopt;
}
