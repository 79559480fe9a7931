/*
 * Completes a request's header text with default lines, leaving alone a header the caller has
 * already written. Each candidate line goes through the same presence check, and the text grows in
 * place.
 */
#include "common/http/default_headers.h"

#include "common/text/text_primitives.h"
#include "platform/base/percent_encoding.h"

namespace {

void append_unless_present(std::string& header_text, std::string_view name, std::string_view value)
{
    const std::string name_with_colon = std::string(name) + ":";
    // The colon belongs to the search: without it "Accept" would be found in "Accept-Language:"
    // and its own line left out.
    if (contains_text(header_text, name_with_colon, true)) {
        return;
    }
    // The break goes in front, so the finished text ends without one.
    header_text += "\r\n";
    header_text += name_with_colon;
    header_text += ' ';
    header_text += value;
}

}  // namespace

void append_missing_default_headers(std::string& header_text, std::string_view url, HttpMethod method,
                                    std::optional<std::string_view> agent)
{
    append_unless_present(header_text, "Accept", "*/*");
    append_unless_present(header_text, "Referer", escape_control_bytes(url));
    append_unless_present(header_text, "Accept-Language", "zh-cn");
    if (agent) {
        append_unless_present(header_text, "User-Agent", *agent);
    }
    if (method == HttpMethod::post) {
        append_unless_present(header_text, "Content-Type", "application/x-www-form-urlencoded");
    }
}
