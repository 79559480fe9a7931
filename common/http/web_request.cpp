#include "common/http/web_request.h"

#include <array>
#include <cstdint>
#include <memory>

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

// The session's proxy text for the caller's proxy; empty for none.
std::string proxy_text_of(const std::string& proxy, bool socks, bool secure)
{
    if (proxy.empty()) {
        return {};
    }
    if (socks) {
        return "SOCKS=" + proxy;
    }
    return secure ? proxy : "http=" + proxy;
}

// The header text that goes out: the caller's, the default lines when asked, and the cookie line.
std::string header_text_of(std::string header_text, std::string_view url, HttpMethod method,
                           const HttpRequestOptions& options)
{
    if (options.add_default_headers) {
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
    return header_text;
}

Bytes read_whole_body(NetRequest& request)
{
    Bytes result;
    std::array<std::uint8_t, read_chunk_size> chunk{};
    for (;;) {
        const std::size_t count = net_read(request, chunk.data(), chunk.size());
        if (count == 0) {
            return result;
        }
        result.insert(result.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
}

std::string query_header_block(const NetRequest& request)
{
    std::array<char, header_buffer_size> buffer{};
    std::size_t length = buffer.size();
    if (!net_query_raw_headers(request, buffer.data(), length)) {
        return {};
    }
    return std::string(buffer.data(), length);
}

}  // namespace

Bytes web_request(std::string_view url, const HttpRequestOptions& options, const WebRequestOptions& web_options)
{
    const HttpMethod method = options.method.method();
    const HttpAddress address = request_address(url);
    // The caller's header text (names rewritten when asked) names the session's agent.
    const std::string caller_headers =
        options.fix_header_case ? normalize_header_names(options.extra_headers) : options.extra_headers;
    const std::string proxy_text = proxy_text_of(options.proxy, web_options.socks_proxy, address.secure);

    const std::unique_ptr<NetSession> session = net_open_session(
        agent_of(caller_headers), proxy_text.empty() ? net_access_direct : net_access_proxy, proxy_text);
    if (!session) {
        return {};
    }
    const std::unique_ptr<NetConnection> connection = net_connect(*session, address);
    if (!connection) {
        return {};
    }
    std::unique_ptr<NetRequest> request =
        net_open_request(*connection, http_method_verb(method), "HTTP/1.1", !options.no_redirect);
    if (!request) {
        return {};
    }
    if (options.total_timeout_ms > 0) {
        request->total_timeout_ms = net_total_timeout_for(options.total_timeout_ms);
    }
    request->body_cap = options.max_answer_bytes;

    // Body: none for GET; otherwise the body bytes, filled from the body text when empty.
    Bytes local_body;
    Bytes& body_bytes = web_options.body_bytes != nullptr ? *web_options.body_bytes : local_body;
    const Bytes* body = nullptr;
    if (method != HttpMethod::get) {
        if (body_bytes.empty()) {
            body_bytes = bytes_of(options.body);
        }
        body = &body_bytes;
    }

    net_send_request(*request, header_text_of(caller_headers, url, method, options), body);
    Bytes result = read_whole_body(*request);
    const std::string answer_headers = query_header_block(*request);
    request.reset();
    // The connection and the session close as they leave scope, in that order.

    detail::hand_back_answer(options, answer_headers);
    return result;
}
