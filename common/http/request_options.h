#pragma once
// What the two request engines (web_request.h, winhttp_request.h) share: the
// method table, the options both take, and how an answer's header block and
// cookies reach the caller's variables.

#include <cstddef>
#include <string>
#include <string_view>

enum class HttpMethod { get, post, head, put, options, delete_, trace, connect };

// The method of a caller's index: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE,
// 6 TRACE, 7 CONNECT; any other index is GET.
HttpMethod http_method(int index);
std::string_view http_method_verb(HttpMethod method);

// The method an HttpRequestOptions names: an HttpMethod, or a caller's index as
// http_method() reads it (so an index out of the table still means GET).
struct HttpMethodChoice {
    constexpr HttpMethodChoice(HttpMethod method) : index(static_cast<int>(method)) {}
    constexpr HttpMethodChoice(int method_index) : index(method_index) {}
    HttpMethod method() const { return http_method(index); }
    int index;
};

inline constexpr std::string_view default_user_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The largest answer body a request takes unless its caller allows more: the
// services', the app-init and the distributor's answers are a few kilobytes (a
// QR code about 40 KB), so a larger body is a hostile one.
inline constexpr std::size_t default_max_answer_bytes = 8u * 1024u * 1024u;

// The options of both engines; each engine takes a second struct of its own. A pointer
// names the caller's variable (in/out or out) and nullptr means "not given": a given
// `cookies`, even empty, turns merging on. Every other field is a plain value whose
// default is what leaving it out means. (Every member has an initializer so that
// designated initializers may leave any of them out.)
struct HttpRequestOptions {
    HttpMethodChoice method = HttpMethod::get;
    std::string body{};                       // body text, used when the body bytes are empty
    std::string* cookies = nullptr;           // in/out: cookies to send, merged on return
    std::string* response_cookies = nullptr;  // out: cookies the answer set
    std::string extra_headers{};              // header lines separated by CR LF
    std::string* response_headers = nullptr;  // out: the answer's header block
    bool no_redirect = false;
    std::string proxy{};  // host:port; empty: none of the caller's
    bool auto_merge_cookies = true;
    bool add_default_headers = true;
    bool fix_header_case = true;
    // A larger answer body is a failed read: the result is empty.
    std::size_t max_answer_bytes = default_max_answer_bytes;
    // The overall deadline of the exchange, redirects included, never more than
    // 60 s. 0: the sum of the engine's step time-outs, within the same limit.
    long total_timeout_ms = 0;
};

namespace detail {

// The tail both engines end with: the Set-Cookie items of `answer_headers` (merged
// into the given cookies when asked) and the header block itself go to the caller's
// variables.
void hand_back_answer(const HttpRequestOptions& options, const std::string& answer_headers);

}  // namespace detail
