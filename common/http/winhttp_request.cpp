#include "common/http/winhttp_request.h"

#include <cstdint>
#include <memory>

#include "common/http/base64_encode.h"
#include "common/http/default_headers.h"
#include "common/http/http_text.h"
#include "common/http/web_request.h"
#include "common/text/text_primitives.h"

namespace {

constexpr long default_timeout_ms = 15000;

void set_header_lines(HttpRequestObject& object, const std::string& header_text)
{
    if (!contains_text(header_text, "\r\n")) {
        if (!header_text.empty()) {
            object.set_request_header(header_name(header_text), header_value(header_text));
        }
        return;
    }
    for (const std::string& line : split_text(header_text, "\r\n")) {
        if (line.empty()) {
            continue;
        }
        const std::string name = header_name(line);
        const std::string value = header_value(line);
        if (name == "Connection" && value == "keep-alive") {
            continue;  // the transport manages its connections itself
        }
        object.set_request_header(name, value);
    }
}

}  // namespace

Bytes winhttp_request(std::string_view url, const WinHttpRequestOptions& options)
{
    int method = options.method.value_or(0);
    if (method < 0 || method > 7) {
        method = 0;
    }
    const std::string_view verb = http_method_verb(method);

    std::unique_ptr<HttpRequestObject> own_object;
    HttpRequestObject* object = options.request_object;
    if (object == nullptr) {
        own_object = HttpRequestObject::create();
        if (!own_object) {
            return {};
        }
        object = own_object.get();
    }

    const int timeout_seconds = options.timeout_seconds.value_or(0);
    if (timeout_seconds != -1) {
        const long timeout_ms = timeout_seconds < 1
                                    ? default_timeout_ms
                                    : static_cast<long>(std::min<std::int64_t>(
                                          std::int64_t{timeout_seconds} * 1000, 0x7FFFFFFF));
        object->set_timeouts(timeout_ms, timeout_ms, timeout_ms, timeout_ms);
    }

    const std::string proxy = options.proxy.value_or("");
    if (!proxy.empty()) {
        object->set_proxy(request_proxy_named, proxy);
    }
    object->open(verb, url, false);
    if (options.no_redirect.value_or(false)) {
        object->set_option(request_option_enable_redirects, false);
    }

    std::string header_text = options.extra_headers.value_or("");
    if (options.add_default_headers.value_or(true)) {
        append_missing_default_headers(header_text, url, method, default_user_agent);
    }
    if (options.fix_header_case.value_or(true)) {
        header_text = normalize_header_names(header_text);
    }

    const std::string user_name = options.user_name.value_or("");
    if (!proxy.empty() && !user_name.empty()) {
        const std::string password = options.password.value_or("");
        const int credentials_target = options.credentials_for_proxy.value_or(1);
        object->set_credentials(user_name, password, credentials_target);
        if (credentials_target == 1) {
            object->set_request_header(
                "Proxy-Authorization", "Basic " + base64_encode(bytes_of(user_name + ":" + password)));
        }
    }

    if (options.cookies != nullptr) {
        std::string& cookies = *options.cookies;
        if (!cookies.empty() && contains_text(cookies, "Cookie:", true)) {
            cookies = replace_all(cookies, "Cookie:", "", true);
        }
        object->set_request_header("Cookie", cookies);
    }

    set_header_lines(*object, header_text);

    if (options.body_bytes.has_value() && !options.body_bytes->empty()) {
        object->send(*options.body_bytes);
    } else {
        object->send(std::string_view(options.body.value_or("")));
    }

    Bytes result = object->response_body();
    const std::string answer_headers = object->all_response_headers();
    const int status = object->status();

    std::string answer_cookies = collect_set_cookies(answer_headers);
    if (options.auto_merge_cookies.value_or(true) && options.cookies != nullptr) {
        answer_cookies = merge_cookies(*options.cookies, answer_cookies);
    }
    if (options.response_headers != nullptr) {
        *options.response_headers = answer_headers;
    }
    if (options.status_code != nullptr) {
        *options.status_code = status;
    }
    if (options.response_cookies != nullptr) {
        *options.response_cookies = answer_cookies;
    }
    return result;
}
