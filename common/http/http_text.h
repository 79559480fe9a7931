#pragma once
// Text operations shared by the two request engines: taking a URL apart,
// reading and rewriting header lines, gathering and merging cookies.
// All texts are GBK; searches never match on the second byte of a
// two-byte character.

#include <string>
#include <string_view>

#include "platform/net/http_address.h"

// The text between the first `start` and the first `end` after it; empty when
// either is missing. In both markers "#引号" stands for a double quote.
std::string text_between(std::string_view text, std::string_view start, std::string_view end);

// Everything before the first `marker`; empty when the marker is missing.
std::string text_before(std::string_view text, std::string_view marker);

// Trimmed text before / after the first colon of a header line; empty without a colon.
std::string header_name(std::string_view line);
std::string header_value(std::string_view line);

// The text with its first byte upper-cased when that byte is an ASCII letter.
std::string capitalize_first(std::string_view text);

// Every header name rewritten word by word ("content-type" -> "Content-Type");
// lines without a colon are dropped; lines joined by CR LF, none after the last.
std::string normalize_header_names(std::string_view headers);

// Host of the URL in lower case, with its ":port" when `keep_port` is true: the text
// after a leading "http://" or "https://" (any letter case) up to the first "/" (the
// authority of cut_http_url when only "/" ends it). Only a
// scheme at the very start counts, so an address without one is http and an "http://"
// inside its query is not taken for its scheme; "?" and "#" before the first "/" stay
// part of the host, as the connection then sees it.
std::string url_host(std::string_view url, bool keep_port = false);

// The explicit port, else 443 for an address beginning "https" (five letters, any case),
// else 80. An explicit port that is not a number reads as 0 (the scheme's default).
int url_port(std::string_view url);

// Path, query and fragment in the URL's own letter case; "/" when no "/" follows the host.
std::string url_path(std::string_view url);

// The address a request engine connects to, read once by the three rules above: the
// host of url_host, the port of url_port (0 becomes the scheme's default), the target
// of url_path; secure when the address begins "https://" (http_scheme_length).
HttpAddress request_address(std::string_view url);

// The name=value part of every "Set-Cookie" line of a header block, joined by "; ".
std::string collect_set_cookies(std::string_view header_block);

// Trimmed text before the first "="; the whole item trimmed when there is none.
std::string cookie_name(std::string_view item);

// Merges the answer's cookies into the sent ones: new items first, then the old
// items whose names the new list lacks; items set to "deleted" are removed.
// Both arguments are rewritten (trimmed); the result is also left in `old_cookies`.
std::string merge_cookies(std::string& old_cookies, std::string& new_cookies);

// The list with repeated items (exact text) removed, first occurrences kept in order.
std::string remove_duplicate_items(std::string_view list, std::string_view separator);
