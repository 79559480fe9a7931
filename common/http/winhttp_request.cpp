/*
 * Runs one HTTP exchange on a request object, either made for the call or lent by the caller.
 * Time-outs, answer cap and proxy are set before the object is opened; the redirect option,
 * credentials, cookies and header lines follow, then the body is sent and the answer read back.
 * The helpers share no state of their own: each writes straight into the object, so their order is
 * the order in which the object receives the settings.
 */
#include "common/http/winhttp_request.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/http/default_headers.h"
#include "common/http/http_text.h"
#include "common/text/text_primitives.h"
#include "platform/base/base64.h"

namespace {

constexpr long default_timeout_ms = 15000;

void set_header_lines(HttpRequestObject& object, const std::string& header_text)
{
    // Text without a line break is taken as one header and set directly; the filtering in the loop
    // below applies to multi-line text only.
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
        // The match is exact, so "Keep-Alive" or a lower-case name is still passed on.
        if (name == "Connection" && value == "keep-alive") {
            continue;  // the transport manages its connections itself
        }
        object.set_request_header(name, value);
    }
}

// The object's time-outs for the caller's seconds; -1 leaves the object's own.
void set_timeouts(HttpRequestObject& object, int timeout_seconds)
{
    // Must be tested before the "below 1" case, which would otherwise turn -1 into 15 s.
    if (timeout_seconds == -1) {
        return;
    }
    // Multiplied in 64 bits and capped, so large values cannot overflow: 3000000 s gives
    // 3000000000 ms, stored as 2147483647. Both 0 and -5 give 15000.
    const long timeout_ms =
        timeout_seconds < 1
            ? default_timeout_ms
            : static_cast<long>(std::min<std::int64_t>(std::int64_t{timeout_seconds} * 1000, 0x7FFFFFFF));
    object.set_timeouts(timeout_ms, timeout_ms, timeout_ms, timeout_ms);
}

// Credentials go with a proxy only; for the proxy they also go out as a Basic line.
void set_credentials(HttpRequestObject& object, const std::string& proxy, const WinHttpRequestOptions& options)
{
    if (proxy.empty() || options.user_name.empty()) {
        return;
    }
    object.set_credentials(options.user_name, options.password, options.credentials_for_proxy);
    if (options.credentials_for_proxy == request_credentials_for_proxy) {
        object.set_request_header("Proxy-Authorization",
                                  "Basic " + base64_encode(bytes_of(options.user_name + ":" + options.password)));
    }
}

// The header lines of the request: the caller's text (with the default lines and the
// names rewritten when asked), the credentials' Basic line and the cookie line.
void set_request_headers(HttpRequestObject& object, std::string_view url, HttpMethod method,
                         const HttpRequestOptions& options, const WinHttpRequestOptions& winhttp_options)
{
    std::string header_text = options.extra_headers;
    if (options.add_default_headers) {
        append_missing_default_headers(header_text, url, method, default_user_agent);
    }
    // Runs after the defaults are appended, so their names are rewritten too; the Cookie and
    // Proxy-Authorization lines bypass it.
    if (options.fix_header_case) {
        header_text = normalize_header_names(header_text);
    }
    set_credentials(object, options.proxy, winhttp_options);
    if (options.cookies != nullptr) {
        // A reference, so the stripping changes the caller's string: "Cookie: a=1" becomes " a=1",
        // leading space kept.
        std::string& cookies = *options.cookies;
        if (!cookies.empty() && contains_text(cookies, "Cookie:", true)) {
            cookies = replace_all(cookies, "Cookie:", "", true);
        }
        object.set_request_header("Cookie", cookies);
    }
    set_header_lines(object, header_text);
}

}  // namespace

Bytes winhttp_request(std::string_view url, const HttpRequestOptions& options,
                      const WinHttpRequestOptions& winhttp_options)
{
    const HttpMethod method = options.method.method();
    // Owns only an object created here; a caller's object is used through the raw pointer and
    // outlives the call.
    std::unique_ptr<HttpRequestObject> own_object;
    HttpRequestObject* object = winhttp_options.request_object;
    if (object == nullptr) {
        own_object = HttpRequestObject::create();
        if (!own_object) {
            return {};
        }
        object = own_object.get();
    }

    set_timeouts(*object, winhttp_options.timeout_seconds);
    object->set_total_timeout(options.total_timeout_ms);
    object->set_answer_cap(options.max_answer_bytes);
    if (!options.proxy.empty()) {
        object->set_proxy(request_proxy_named, options.proxy);
    }
    object->open(http_method_verb(method), url, false);
    // Redirects are only ever switched off here, so a caller's object is not switched back on by a
    // later call.
    if (options.no_redirect) {
        object->set_option(request_option_enable_redirects, false);
    }

    set_request_headers(*object, url, method, options, winhttp_options);
    // The method plays no part in this choice: a GET sends its body as well.
    if (!winhttp_options.body_bytes.empty()) {
        object->send(winhttp_options.body_bytes);
    } else {
        object->send(std::string_view(options.body));
    }

    Bytes result = object->response_body();
    detail::hand_back_answer(options, object->all_response_headers());
    if (winhttp_options.status_code != nullptr) {
        *winhttp_options.status_code = object->status();
    }
    return result;
}
