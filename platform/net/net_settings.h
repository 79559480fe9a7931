#pragma once
// Process-wide settings of the net layer and the bounds every exchange keeps.

#include <cstddef>
#include <string>
#include <string_view>

// No step of an exchange waits forever: a connection (name resolution included)
// must stand within net_connect_timeout_ms, and an exchange ends when no byte
// moved for net_stall_timeout_ms. A server that keeps a trickle of bytes moving
// is stopped by the overall deadline: the sum of the time-outs of the steps that
// apply, never more than net_total_timeout_cap_ms, redirects included. Redirects
// are followed for at most net_max_redirects hops. An answer body larger than
// the exchange's cap (net_body_cap unless the caller sets a smaller one) ends the
// exchange as a failed read, so a hostile server cannot exhaust memory.
inline constexpr long net_connect_timeout_ms = 60000;
inline constexpr long net_stall_timeout_ms = 30000;
inline constexpr long net_total_timeout_cap_ms = 60000;
inline constexpr long net_max_redirects = 10;
inline constexpr std::size_t net_body_cap = 64u * 1024u * 1024u;

// The overall deadline of an exchange whose step time-outs add up to `sum_ms`.
constexpr long net_total_timeout_for(long long sum_ms)
{
    return sum_ms < 1 ? 1L : (sum_ms > net_total_timeout_cap_ms ? net_total_timeout_cap_ms : static_cast<long>(sum_ms));
}

// The deadline of an exchange bounded only by the layer's own step time-outs:
// connecting, sending and receiving.
inline constexpr long net_default_total_timeout_ms =
    net_total_timeout_for(net_connect_timeout_ms + 2LL * net_stall_timeout_ms);

// An extra trusted CA certificate file (PEM) for HTTPS, used besides the system
// store by every exchange that starts afterwards; an empty path removes it. The
// file is read here, once: a regular file of at most net_ca_file_max_bytes (a
// FIFO or device in its place is refused without waiting). Returns empty when
// it was read (or the path is empty), otherwise a diagnostic line naming the
// setting. A CA file that was set but could not be read is not dropped: every
// HTTPS exchange then fails, rather than trusting another set than asked for.
inline constexpr std::size_t net_ca_file_max_bytes = 1024u * 1024u;
std::string net_set_extra_ca_file(std::string_view path);
std::string net_extra_ca_file();
// The bytes read from the CA file; empty when none is set or it could not be read.
std::string net_extra_ca_pem();

// Whether downloads into files (download_to_file, the updater's) trust the CA
// file too. On Windows they run through urlmon, which shows its caller nothing
// of the server's chain to check, so there they trust the system's roots only.
#ifdef _WIN32
inline constexpr bool net_file_downloads_trust_extra_ca = false;
#else
inline constexpr bool net_file_downloads_trust_extra_ca = true;
#endif
