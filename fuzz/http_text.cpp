// The text operations both request engines run on URLs, header lines and
// cookie lists that come from outside (redirect targets, answer headers), the
// address reading of the transport and the percent-encoding of control bytes.
// Besides running cleanly, each result must keep its documented shape.
//
// Flags: bit 0 keep_port for url_host. Texts: a, b, c (a is the main input).

#include <string>

#include "common/http/http_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/repeated_items.h"
#include "platform/base/percent_encoding.h"
#include "platform/net/http_address.h"

namespace {

bool is_part_of(std::string_view part, std::string_view whole) { return whole.find(part) != std::string_view::npos; }

// A space or full-width space (0xA1 0xA1) as the first or last character, GBK
// characters stepped over whole (a byte of 0x80 or above starts two bytes).
bool has_outer_space(std::string_view text)
{
    auto is_space_at = [&](std::size_t at) { return text[at] == ' ' || (text.substr(at, 2) == "\xA1\xA1"); };
    if (text.empty()) return false;
    std::size_t last = 0;
    for (std::size_t at = 0; at < text.size(); at += static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1) last = at;
    return is_space_at(0) || is_space_at(last);
}

bool has_control_byte(std::string_view text)
{
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) return true;
    }
    return false;
}

void check_address(std::string_view url)
{
    request_address(url);
    if (const auto address = parse_http_url(url)) {
        fuzz::check(!address->host.empty(), "parse_http_url gives an empty host");
        fuzz::check(address->port >= 1 && address->port <= 65535, "parse_http_url gives a port out of range");
        fuzz::check(!address->target.empty() && address->target.front() == '/', "parse_http_url target without /");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 3);
    if (input.texts.empty()) return 0;
    const std::string_view a = input.text(0), b = input.text(1), c = input.text(2);

    fuzz::check(is_part_of(text_between(a, b, c), a), "text_between gives text that is not in the input");
    const std::string before = text_before(a, b);
    fuzz::check(a.substr(0, before.size()) == before, "text_before gives something other than a head");

    fuzz::check(!has_outer_space(header_name(a)), "header_name not trimmed");
    fuzz::check(!has_outer_space(header_value(a)), "header_value not trimmed");
    fuzz::check(capitalize_first(a).size() == a.size(), "capitalize_first changes the length");

    url_host(a, input.flag(0));
    const int port = url_port(a);
    fuzz::check(port >= 0 && port <= 1000000, "url_port out of its range");
    const std::string path = url_path(a);
    fuzz::check(!path.empty() && path.front() == '/', "url_path does not start with /");

    collect_set_cookies(a);
    fuzz::check(!has_outer_space(cookie_name(a)), "cookie_name not trimmed");

    if (!b.empty()) {
        fuzz::check(!fuzz::has_repeated_item(remove_duplicate_items(a, b), b),
                    "remove_duplicate_items leaves a duplicate");
    }

    check_address(a);
    fuzz::check(!has_control_byte(escape_control_bytes(a)), "escape_control_bytes leaves a control byte");
    const std::string target = escape_control_bytes_and_spaces(a);
    fuzz::check(!has_control_byte(target) && target.find(' ') == std::string::npos,
                "escape_control_bytes_and_spaces leaves a control byte or space");
    return 0;
}
