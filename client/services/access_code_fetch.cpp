// The fetch button of every service page: a free access code from the code
// distributor into the page's box, or, when none comes, the manual-claim QR
// image in the picture box.

#include <algorithm>

#include "client/client_state.h"
#include "client/services/busy_cursor.h"
#include "client/services/service_actions.h"
#include "common/http/winhttp_request.h"
#include "common/json/json_document.h"
#include "platform/net/download.h"

namespace {

// The request object's 15 s time-out also bounds the whole exchange, so that a
// server that trickles its answer cannot hold the window longer.
constexpr long distributor_timeout_ms = 15000;

Bytes ask_distributor(MainWindow& window, std::string_view form_body)
{
    const BusyCursor busy(window);
    const HttpRequestOptions options{
        .method = HttpMethod::post,
        .body = std::string(form_body),
        .extra_headers = "X-Requested-With: XMLHttpRequest",
        .total_timeout_ms = distributor_timeout_ms,
    };
    Bytes answer;
    window.wait_for([&] { answer = winhttp_request(client_settings.distributor_url, options); });
    return answer;
}

Bytes download_manual_claim_image(MainWindow& window)
{
    const BusyCursor busy(window);
    Bytes image;
    window.wait_for([&] { image = download_bytes(client_settings.manual_claim_image_url); });
    return image;
}

// A code pasted from the distributor's answer must work as typed: no carriage
// return anywhere, no white space at its end.
std::string usable_code(std::string kami)
{
    std::erase(kami, '\r');
    while (!kami.empty() && (kami.back() == '\n' || kami.back() == ' ' || kami.back() == '\t')) kami.pop_back();
    return kami;
}

}  // namespace

std::optional<std::string> fetch_access_code(MainWindow& window, const ServicePage& page, const ServiceContext&)
{
    // The distributor's answer is taken as text without conversion.
    JsonDocument answer;
    answer.parse(as_text_view(ask_distributor(window, page.distributor_body)));
    const std::string code = usable_code(answer.get_text("kami"));
    if (!code.empty()) {
        // The code takes the place of whatever was typed; the line shows it as
        // put. The button stays disabled.
        window.replace_text(page.code_box, code);
        window.append_text(page.result_box, "* 获取权限码成功：" + code + "\r\n");
        window.disable(page.fetch_button);
    } else {
        // The start picture when the image cannot be had, and a line that says
        // so: the message above points at a code on the right.
        window.message_box("获取权限码失败！请使用微信扫右侧二维码进入手动领取权限码！", "提示");
        if (!qr_pictures.show_claim_image(window, page.page, download_manual_claim_image(window)))
            window.append_text(page.result_box, "* 右侧二维码加载失败，请稍后重新点击【获取权限码】！\r\n");
    }
    return std::nullopt;
}
