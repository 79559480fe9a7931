#include "client/services/service_request.h"

#include "client/client_state.h"
#include "client/services/busy_cursor.h"
#include "common/http/web_request.h"
#include "common/text/encoding.h"
#include "common/text/text_primitives.h"
#include "platform/base/base64.h"

namespace {

constexpr std::string_view png_data_prefix = "data:image/png;base64,";

}  // namespace

JsonDocument ask_service(MainWindow& window, std::string_view url, const HttpRequestOptions& options)
{
    Bytes answer;
    {
        const BusyCursor busy(window);
        // The lambda fills answer by reference and answer is read right afterwards, which relies
        // on wait_for returning only once the lambda has finished.
        window.wait_for([&] { answer = web_request(url, options); });
    }
    JsonDocument document;
    document.parse(utf8_to_gbk(answer));
    return document;
}

std::string service_code(const JsonDocument& answer) { return answer.get_object("code").to_text(); }

std::string qr_base64(std::string_view payload) { return text_after(payload, png_data_prefix, -1, false); }

bool show_qr_base64(MainWindow& window, Page page, std::string_view base64)
{
    return qr_pictures.show_code(window, page, base64_decode(base64, false));
}

std::string qr_failure_line(std::string_view prefix)
{
    return std::string(prefix) + "二维码获取失败，请重新获取！\r\n";
}

std::string no_answer_line(std::string_view prefix)
{
    return std::string(prefix) + std::string(no_answer_message) + "\r\n";
}
