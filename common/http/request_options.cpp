/*
 * Translates method indexes and verbs, and passes an answer's headers and cookies to the variables
 * the caller supplied.
 */
#include "common/http/request_options.h"

#include <array>

#include "common/http/http_text.h"

HttpMethod http_method(int index)
{
    // The range is checked before the cast, so the verb table is not indexed outside its eight
    // entries by way of this function.
    return index < 0 || index > static_cast<int>(HttpMethod::connect) ? HttpMethod::get
                                                                      : static_cast<HttpMethod>(index);
}

std::string_view http_method_verb(HttpMethod method)
{
    // Must follow the order of HttpMethod, whose value is the index.
    static constexpr std::array<std::string_view, 8> verbs = {"GET",     "POST",   "HEAD",  "PUT",
                                                              "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    return verbs[static_cast<std::size_t>(method)];
}

namespace detail {

void hand_back_answer(const HttpRequestOptions& options, const std::string& answer_headers)
{
    std::string answer_cookies = collect_set_cookies(answer_headers);
    if (options.auto_merge_cookies && options.cookies != nullptr) {
        // After a merge, response_cookies also receives the merged list, not just the answer's own
        // items.
        answer_cookies = merge_cookies(*options.cookies, answer_cookies);
    }
    if (options.response_headers != nullptr) {
        *options.response_headers = answer_headers;
    }
    if (options.response_cookies != nullptr) {
        *options.response_cookies = answer_cookies;
    }
}

}  // namespace detail
