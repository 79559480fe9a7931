#include "client/services/service_request.h"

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
        answer = web_request(url, options);
    }
    JsonDocument document;
    document.parse(utf8_to_gbk(answer));
    return document;
}

std::string service_code(const JsonDocument& answer) { return answer.get_object("code").to_text(); }

std::string qr_base64(std::string_view payload) { return text_after(payload, png_data_prefix, -1, false); }

void show_qr_base64(MainWindow& window, std::string_view base64) { window.set_picture(base64_decode(base64, false)); }
