/*
 * Cuts a proxy text into entries and walks them in order to settle on one proxy for the request's
 * scheme. A SOCKS entry with an address ends the walk at once, whatever was chosen before it,
 * while an http choice stays open to later entries.
 */
#include "platform/net/proxy_setting.h"

#include <vector>

#include "platform/base/ascii.h"

namespace {

std::vector<std::string> proxy_entries(std::string_view text)
{
    std::vector<std::string> entries;
    std::string current;
    for (char byte : text) {
        if (byte == ' ' || byte == ';') {
            // Separators in a row, or at the start, add no empty entry.
            if (!current.empty()) {
                entries.push_back(current);
            }
            current.clear();
        } else {
            current += byte;
        }
    }
    if (!current.empty()) {
        entries.push_back(current);
    }
    return entries;
}

}  // namespace

ProxySetting proxy_for_scheme(std::string_view proxy_text, bool secure)
{
    // The direct kind doubles as "nothing chosen yet": the first bare address wins over later bare
    // ones, and direct is what remains when no entry fits.
    ProxySetting chosen;
    for (const std::string& entry : proxy_entries(proxy_text)) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            // A bare address serves every scheme unless a scheme entry was found first.
            if (chosen.kind == ProxySetting::Kind::direct) {
                chosen.kind = ProxySetting::Kind::http;
                chosen.address = entry;
            }
            continue;
        }
        const std::string scheme = to_lower_ascii(std::string_view(entry).substr(0, equals));
        const std::string address = entry.substr(equals + 1);
        if (address.empty()) {
            continue;
        }
        if (scheme == "socks" || scheme == "socks4") {
            chosen.kind = ProxySetting::Kind::socks4;
            chosen.address = address;
            return chosen;
        }
        if (scheme == "socks5") {
            chosen.kind = ProxySetting::Kind::socks5;
            chosen.address = address;
            return chosen;
        }
        // Replaces a bare address and an earlier match alike: for plain http, "a:1 http=b:2
        // http=c:3" gives c:3.
        if ((scheme == "http" && !secure) || (scheme == "https" && secure)) {
            chosen.kind = ProxySetting::Kind::http;
            chosen.address = address;
        }
    }
    return chosen;
}
