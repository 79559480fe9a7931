#pragma once
// Process-wide settings of the net layer and the bounds every exchange keeps.

#include <cstddef>
#include <string>
#include <string_view>

// No step of an exchange waits forever: a connection (name resolution included)
// must stand within net_connect_timeout_ms, and an exchange ends when no byte
// moved for net_stall_timeout_ms. Redirects are followed for at most
// net_max_redirects hops. An answer body larger than net_body_cap ends the
// exchange as a failed read, so a hostile server cannot exhaust memory.
inline constexpr long net_connect_timeout_ms = 60000;
inline constexpr long net_stall_timeout_ms = 30000;
inline constexpr long net_max_redirects = 10;
inline constexpr std::size_t net_body_cap = 64u * 1024u * 1024u;

// An extra trusted CA certificate file (PEM) for HTTPS, used besides the system
// store by every exchange that starts afterwards; empty removes it.
void net_set_extra_ca_file(std::string_view path);
std::string net_extra_ca_file();
