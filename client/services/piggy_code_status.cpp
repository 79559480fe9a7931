// The Piggy page's status button: the status of the access code in the box, which the
// service sends as one HTML-like text, taken apart with the client's regex.

#include <array>

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/services/service_request.h"

namespace {

constexpr std::string_view status_pattern =
    "激活卡密:(.*)<br>激活状态:(.*)<br>卡密类型:(.*)<br>激活时间:(.*)<br>到期时间:(.*)";

// The labels of the five lines, in the order of the pattern's groups.
constexpr std::array<std::string_view, 5> field_labels{
    "* 激活卡密：", "* 激活状态：", "* 卡密类型：", "* 激活时间：", "* 到期时间：",
};

}  // namespace

std::optional<std::string> piggy_query_code_status(MainWindow& window, const ServicePage& page, const ServiceContext&)
{
    // Asked also for an empty access code.
    const std::string url =
        service_origin(page, client_settings) + "/api/index4/check?cdKey=" + window.text(page.code_box);
    const JsonDocument answer = ask_service(window, url);
    const std::string code = service_code(answer);
    const std::string message = answer.get_text("msg");
    const std::string details = answer.get_text("data.msg");
    // The five fields stay empty unless the details have the expected form.
    std::array<std::string, field_labels.size()> fields;
    client_regex.search(status_pattern, details);
    if (client_regex.match_count() > 0) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i] = client_regex.submatch_text(1, static_cast<int>(i) + 1);
    }
    if (code == "200") {
        // Five lines with full-width colons, appended in one step.
        std::string lines;
        for (std::size_t i = 0; i < fields.size(); ++i) lines += std::string(field_labels[i]) + fields[i] + "\r\n";
        window.append_text(page.result_box, lines);
    } else if (code == "0") {
        // The service's message, without a prefix.
        window.append_text(page.result_box, message + "\r\n");
    }
    // Any other code shows nothing.
    return std::nullopt;
}
