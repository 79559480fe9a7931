#include "common/http/http_text.h"

#include <vector>

#include "common/text/text_primitives.h"

namespace {

constexpr std::string_view cookie_separator = "; ";

bool is_lower_ascii(char byte) { return byte >= 'a' && byte <= 'z'; }

// The request engine's cut of an address: its authority ends at the first "/".
HttpUrlPieces engine_pieces(std::string_view url) { return cut_http_url(url, "/"); }

std::string host_in(const HttpUrlPieces& pieces, bool keep_port)
{
    std::string host = to_lower_ascii(pieces.authority);
    if (!keep_port) {
        const std::size_t colon = find_text(host, ":");
        if (colon != text_npos) {
            host.erase(colon);
        }
    }
    return host;
}

int port_in(std::string_view url, const HttpUrlPieces& pieces)
{
    const std::size_t colon = find_last_text(pieces.authority, ":");
    if (colon == text_npos) {
        return starts_with_text(url, "https", true) ? 443 : 80;
    }
    // Leading decimal digits, as an integer conversion reads them (the connection
    // refuses a port out of range).
    return leading_port_digits(pieces.authority.substr(colon + 1)).value;
}

std::string path_in(const HttpUrlPieces& pieces)
{
    return pieces.target.empty() ? std::string("/") : std::string(pieces.target);
}

std::string join_items(const std::vector<std::string>& items, std::string_view separator)
{
    // A separator between every two items, empty ones included.
    std::string joined;
    for (std::size_t at = 0; at < items.size(); ++at) {
        if (at > 0) {
            joined += separator;
        }
        joined += items[at];
    }
    return joined;
}

// Trims; a trailing ";" then gets a space so that the last item splits off cleanly.
std::string tidy_cookie_text(std::string_view cookies)
{
    std::string tidy = trim_spaces(cookies);
    if (!tidy.empty() && tidy.back() == ';') {
        tidy += ' ';
    }
    return tidy;
}

bool ends_with_deleted(std::string_view item)
{
    constexpr std::string_view deleted = "=deleted";
    // The size test must come first, as the unsigned subtraction would wrap for an item shorter
    // than the suffix. The comparison is case-sensitive.
    return item.size() >= deleted.size() && item.substr(item.size() - deleted.size()) == deleted;
}

}  // namespace

std::string text_between(std::string_view text, std::string_view start, std::string_view end)
{
    // Markers are expanded before the search because the length of the expanded start marker
    // decides where the content begins.
    const std::string start_marker = expand_quote_markers(start);
    const std::string end_marker = expand_quote_markers(end);
    const std::size_t start_at = find_text(text, start_marker);
    if (start_at == text_npos) {
        return {};
    }
    const std::size_t content_at = start_at + start_marker.size();
    // Searching from behind the start marker lets both markers be the same text: "|a|b" between
    // "|" and "|" gives "a".
    const std::size_t end_at = find_text(text, end_marker, content_at);
    if (end_at == text_npos) {
        return {};
    }
    return std::string(text.substr(content_at, end_at - content_at));
}

std::string text_before(std::string_view text, std::string_view marker)
{
    const std::size_t at = find_text(text, marker);
    if (at == text_npos) {
        return {};
    }
    return std::string(text.substr(0, at));
}

std::string header_name(std::string_view line)
{
    const std::size_t colon = find_text(line, ":");
    if (colon == text_npos) {
        return {};
    }
    return trim_spaces(line.substr(0, colon));
}

std::string header_value(std::string_view line)
{
    const std::size_t colon = find_text(line, ":");
    if (colon == text_npos) {
        return {};
    }
    return trim_spaces(line.substr(colon + 1));
}

std::string capitalize_first(std::string_view text)
{
    std::string result(text);
    if (!result.empty() && is_lower_ascii(result.front())) {
        result.front() = static_cast<char>(result.front() - 'a' + 'A');
    }
    return result;
}

std::string normalize_header_names(std::string_view headers)
{
    std::vector<std::string> lines;
    for (const std::string& piece : split_text(headers, "\r\n")) {
        const std::size_t colon = find_text(piece, ":");
        if (colon == text_npos) {
            continue;
        }
        // Capitalise the first letter of the name and of every word after a "-";
        // the rest of the line, from the colon on, stays byte for byte.
        std::string name = capitalize_first(std::string_view(piece).substr(0, colon));
        // Each search resumes one past the dash just handled, so the loop moves on; the bounds
        // test below covers a name ending in "-".
        for (std::size_t dash = find_text(name, "-"); dash != text_npos; dash = find_text(name, "-", dash + 1)) {
            if (dash + 1 < name.size() && is_lower_ascii(name[dash + 1])) {
                name[dash + 1] = static_cast<char>(name[dash + 1] - 'a' + 'A');
            }
        }
        lines.push_back(name + piece.substr(colon));
    }
    return join_items(lines, "\r\n");
}

std::string url_host(std::string_view url, bool keep_port) { return host_in(engine_pieces(url), keep_port); }

int url_port(std::string_view url) { return port_in(url, engine_pieces(url)); }

std::string url_path(std::string_view url) { return path_in(engine_pieces(url)); }

HttpAddress request_address(std::string_view url)
{
    const HttpUrlPieces pieces = engine_pieces(url);
    HttpAddress address;
    address.secure = pieces.scheme_length == 8;
    address.host = host_in(pieces, false);
    address.port = port_in(url, pieces);
    if (address.port == 0) {
        address.port = address.secure ? 443 : 80;
    }
    address.target = path_in(pieces);
    return address;
}

std::string collect_set_cookies(std::string_view header_block)
{
    std::string cookies;
    for (const std::string& line : split_text(header_block, "\r\n")) {
        // Takes lines whose name is written exactly "Set-Cookie" and followed by a colon and a
        // space.
        if (text_before(line, ": ") != "Set-Cookie") {
            continue;
        }
        std::string item;
        if (!contains_text(line, ";")) {
            item = trim_spaces(replace_all(line, "Set-Cookie:", "", true));
        } else {
            // Cuts off the attributes: "Set-Cookie: a=1; path=/" yields "a=1".
            item = trim_spaces(text_between(line, "Set-Cookie:", ";"));
        }
        cookies += item;
        cookies += cookie_separator;
    }
    // Each item was followed by a separator, so the last one goes; the size test covers a block
    // without cookies.
    if (cookies.size() >= cookie_separator.size()) {
        cookies.erase(cookies.size() - cookie_separator.size());
    }
    return cookies;
}

std::string cookie_name(std::string_view item)
{
    const std::size_t equals = find_text(item, "=");
    if (equals == text_npos) {
        return trim_spaces(item);
    }
    return trim_spaces(item.substr(0, equals));
}

// Example: old "a=1; b=2" and new "b=deleted; c=3" merge to "b=deleted; c=3; a=1", and the result
// is "c=3; a=1".
std::string merge_cookies(std::string& old_cookies, std::string& new_cookies)
{
    old_cookies = tidy_cookie_text(old_cookies);
    new_cookies = tidy_cookie_text(new_cookies);

    std::vector<std::string> merged = split_text(new_cookies, cookie_separator);
    // Names are compared exactly, letter case included. The list grows during this loop, so of two
    // old items with the same name the first one stays.
    for (const std::string& old_item : split_text(old_cookies, cookie_separator)) {
        const std::string name = cookie_name(old_item);
        bool replaced = false;
        for (const std::string& item : merged) {
            if (cookie_name(item) == name) {
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            merged.push_back(old_item);
        }
    }

    // Deleted items are dropped after the merge, not before: a new "b=deleted" must first keep the
    // old "b=2" out, or the old cookie would survive.
    std::vector<std::string> kept;
    for (const std::string& item : merged) {
        if (!ends_with_deleted(item)) {
            kept.push_back(item);
        }
    }
    old_cookies = remove_duplicate_items(join_items(kept, cookie_separator), cookie_separator);
    return old_cookies;
}

std::string remove_duplicate_items(std::string_view list, std::string_view separator)
{
    // An empty separator gives nothing to split at, so the list comes back unchanged.
    if (separator.empty()) {
        return std::string(list);
    }
    std::vector<std::string> kept;
    for (const std::string& item : split_text(list, separator)) {
        bool seen = false;
        for (const std::string& earlier : kept) {
            // Whole items are compared, not names: "a=1; a=2; a=1" becomes "a=1; a=2".
            if (earlier == item) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            kept.push_back(item);
        }
    }
    return join_items(kept, separator);
}
