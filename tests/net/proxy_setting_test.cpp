// Choosing the proxy for a request from the platform's proxy texts.

#include <gtest/gtest.h>

#include "platform/net/proxy_setting.h"

namespace {

// Runs proxy_for_scheme over proxy texts, each with the scheme of the request, and compares the
// kind and address chosen. A bare address serves both schemes, an http= or https= entry only its
// own, and a socks= entry either one. Entries may be parted by a space or a semicolon, and a text
// with no usable entry gives direct with an empty address.
TEST(ProxyForScheme, Cases)
{
    using Kind = ProxySetting::Kind;
    struct Case {
        std::string text;
        bool secure;
        Kind kind;
        std::string address;
    };
    const Case cases[] = {
        {"", false, Kind::direct, ""},
        {"h:1", false, Kind::http, "h:1"},
        {"h:1", true, Kind::http, "h:1"},
        {"http=h:1", false, Kind::http, "h:1"},
        {"http=h:1", true, Kind::direct, ""},  // the http= form serves plain http only
        {"https=s:2", true, Kind::http, "s:2"},
        {"SOCKS=k:3", false, Kind::socks4, "k:3"},
        {"socks=k:3", true, Kind::socks4, "k:3"},
        {"SOCKS5=k:5", true, Kind::socks5, "k:5"},
        {"http=h:1 https=s:2", true, Kind::http, "s:2"},
        {"http=h:1;https=s:2", false, Kind::http, "h:1"},
        {"http=", false, Kind::direct, ""},
    };
    for (const Case& c : cases) {
        const ProxySetting setting = proxy_for_scheme(c.text, c.secure);
        EXPECT_EQ(setting.kind, c.kind) << c.text << " secure=" << c.secure;
        EXPECT_EQ(setting.address, c.address) << c.text << " secure=" << c.secure;
    }
}

}  // namespace
