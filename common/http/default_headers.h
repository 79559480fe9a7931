#pragma once
// The default request lines both request engines add when the caller's header text lacks them.

#include <optional>
#include <string>
#include <string_view>

#include "common/http/request_options.h"

// Appends each default line that `header_text` lacks (names compared ignoring case), each
// preceded by CR LF, in this order: Accept, Referer (the address itself, its control bytes
// percent-encoded so that it cannot end the line), Accept-Language, User-Agent when `agent`
// is given, and for a POST the form content type.
void append_missing_default_headers(std::string& header_text, std::string_view url, HttpMethod method,
                                    std::optional<std::string_view> agent = std::nullopt);
