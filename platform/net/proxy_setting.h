#pragma once
// Which proxy an exchange goes through, parsed from the platform's proxy texts.

#include <string>
#include <string_view>

struct ProxySetting {
    enum class Kind { direct, environment, http, socks4, socks5 };
    Kind kind = Kind::direct;
    std::string address;  // host:port
};

// Picks the proxy for a request of the given scheme from a proxy text:
//   "host:port"          an http proxy for every scheme (https tunnels through CONNECT)
//   "http=host:port"     an http proxy for plain http only; https goes direct
//   "https=host:port"    an http proxy for https only
//   "SOCKS=host:port"    a SOCKS version 4 proxy for every scheme
//   "SOCKS5=host:port"   a SOCKS version 5 proxy for every scheme
// Several entries may be given separated by spaces or ";"; an empty text means direct.
ProxySetting proxy_for_scheme(std::string_view proxy_text, bool secure);
