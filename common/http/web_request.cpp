#include "common/http/web_request.h"

#include <array>
#include <cstdint>

#include "common/http/default_headers.h"
#include "common/http/http_text.h"
#include "common/text/text_primitives.h"
#include "platform/net/net_session.h"

namespace {

constexpr std::size_t read_chunk_size = 1024;
// A header block of at most 4,999 bytes plus its terminating NUL.
constexpr std::size_t header_buffer_size = 5000;

// The agent a header text asks for: the value of its User-Agent line, else the default.
std::string agent_of(const std::string& header_text)
{
    const std::size_t found = find_text(header_text, "User-Agent:", 0, true);
    if (found == text_npos) {
        return std::string(default_user_agent);
    }
    std::string agent = trim_spaces(text_between(header_text + "\r\n", "User-Agent:", "\r\n"));
    if (agent.empty()) {
        // The name is in another letter case, or the value is empty: read the value of
        // the line that was found (only that line, never the lines after it).
        std::size_t line_start = find_last_text(header_text, "\r\n", found);
        line_start = line_start == text_npos ? 0 : line_start + 2;
        std::size_t line_end = find_text(header_text, "\r\n", found);
        if (line_end == text_npos) {
            line_end = header_text.size();
        }
        agent = header_value(std::string_view(header_text).substr(line_start, line_end - line_start));
    }
    if (agent.empty()) {
        agent = std::string(default_user_agent);
    }
    return agent;
}

}  // namespace

std::string_view http_method_verb(int method)
{
    static constexpr std::array<std::string_view, 8> verbs = {
        "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    if (method < 0 || method > 7) {
        method = 0;
    }
    return verbs[static_cast<std::size_t>(method)];
}

Bytes web_request(std::string_view url, const WebRequestOptions& options)
{
    int method = options.method.value_or(0);
    if (method < 0 || method > 7) {
        method = 0;
    }
    const std::string_view verb = http_method_verb(method);
    const std::string proxy = options.proxy.value_or("");

    // Header copy, with the names rewritten first when asked.
    std::string header_text = options.extra_headers.value_or("");
    if (options.fix_header_case.value_or(true)) {
        header_text = normalize_header_names(header_text);
    }

    const bool secure = to_lower_ascii(url.substr(0, 8)) == "https://";
    const std::string agent = agent_of(header_text);

    // Session, connection, request.
    std::string proxy_text;
    if (!proxy.empty()) {
        if (options.socks_proxy.value_or(false)) {
            proxy_text = "SOCKS=" + proxy;
        } else if (secure) {
            proxy_text = proxy;
        } else {
            proxy_text = "http=" + proxy;
        }
    }
    const std::unique_ptr<NetSession> session = net_open_session(
        agent, proxy.empty() ? net_access_direct : net_access_proxy, proxy_text);
    if (!session) {
        return {};
    }
    const std::unique_ptr<NetConnection> connection =
        net_connect(*session, url_host(url), url_port(url));
    if (!connection) {
        return {};
    }

    std::uint32_t flags = net_flag_reload | net_flag_need_file;
    if (options.cookies != nullptr) {
        flags |= net_flag_no_cookies;
    }
    if (options.no_redirect.value_or(false)) {
        flags |= net_flag_no_auto_redirect;
    }
    flags |= secure ? net_flag_secure : net_flag_ignore_redirect_to_https;

    std::unique_ptr<NetRequest> request =
        net_open_request(*connection, verb, url_path(url), "HTTP/1.1", flags);
    if (!request) {
        return {};
    }
    // Let a followed redirect cross between http and https either way.
    net_set_security_flags(*request, net_security_ignore_redirect_to_https |
                                         net_security_ignore_redirect_to_http);

    if (options.add_default_headers.value_or(true)) {
        if (header_text.empty()) {
            header_text = "Accept: */*";
        }
        append_missing_default_headers(header_text, url, method);
    }
    const std::string cookies = options.cookies != nullptr ? *options.cookies : std::string();
    if (!cookies.empty()) {
        header_text += contains_text(cookies, "Cookie:") ? "\r\n" : "\r\nCookie: ";
        header_text += cookies;
    }

    // Body: none for GET; otherwise the body bytes, filled from the body text when empty.
    Bytes local_body;
    Bytes& body_bytes = options.body_bytes != nullptr ? *options.body_bytes : local_body;
    const Bytes* body = nullptr;
    if (method != 0) {
        if (body_bytes.empty()) {
            body_bytes = bytes_of(options.body.value_or(""));
        }
        body = &body_bytes;
    }

    net_send_request(*request, header_text, body);

    Bytes result;
    std::array<std::uint8_t, read_chunk_size> chunk{};
    for (;;) {
        const std::size_t count = net_read(*request, chunk.data(), chunk.size());
        if (count == 0) {
            break;
        }
        result.insert(result.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }

    std::array<char, header_buffer_size> header_buffer{};
    std::size_t header_length = header_buffer.size();
    std::string answer_headers;
    if (net_query_raw_headers(*request, header_buffer.data(), header_length)) {
        answer_headers.assign(header_buffer.data(), header_length);
    }

    request.reset();
    // The connection and the session close as they leave scope, in that order.

    std::string answer_cookies = collect_set_cookies(answer_headers);
    if (options.auto_merge_cookies.value_or(true) && options.cookies != nullptr) {
        answer_cookies = merge_cookies(*options.cookies, answer_cookies);
    }
    if (options.response_headers != nullptr) {
        *options.response_headers = answer_headers;
    }
    if (options.response_cookies != nullptr) {
        *options.response_cookies = answer_cookies;
    }
    return result;
}
