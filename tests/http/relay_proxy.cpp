/*
 * Accepts one client at a time on a loopback address, reads its proxy handshake and passes bytes
 * between it and the target. The server thread stores the handshake under the mutex, tries the
 * target, answers with success or refusal, and relays only when the connection was made. Accepting
 * waits while a relay runs. The destructor sets the stop flag and joins the thread before the
 * members go.
 */
#include "tests/http/relay_proxy.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/http/loopback_server.h"

namespace {

long monotonic_ms()
{
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Both values are taken in network order, as the handshakes carry them.
SocketHandle connect_loopback(std::uint32_t address_network_order, std::uint16_t port_network_order)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address_network_order;
    where.sin_port = port_network_order;
    if ((ntohl(address_network_order) >> 24) != 127) {
        return SocketHandle();  // tests never leave the loopback network
    }
    SocketHandle peer(open_tcp_socket());
    if (::connect(peer.get(), reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        return SocketHandle();
    }
    return peer;
}

// A single receive may bring fewer bytes than asked for, so it repeats; false means the peer
// closed or failed first.
bool read_exactly(NativeSocket socket, char* buffer, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const long n = receive_bytes(socket, buffer + got, count - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Ends when either side closes or fails, or when both are silent for ten seconds. It does not look
// at stopping_.
void relay(NativeSocket a, NativeSocket b)
{
    char buffer[16384];
    pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (poll_sockets(both, 2, 10000) <= 0) {
            return;
        }
        for (int side = 0; side < 2; ++side) {
            // A hang-up or error is also read, so that the receive reports the end instead of poll
            // returning at once again and again.
            if (both[side].revents & (POLLIN | POLLHUP | POLLERR)) {
                const long n = receive_bytes(both[side].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    return;
                }
                send_bytes(both[1 - side].fd, buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

}  // namespace

RelayProxy::RelayProxy(Kind kind, const std::string& address) : kind_(kind), address_(address)
{
    // port_ is still 0 here, which asks for a free port; the call writes the chosen one back.
    listener_ = open_loopback_listener(address_, 16, port_);
    if (!listener_.valid()) {
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

RelayProxy::~RelayProxy()
{
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<std::string> RelayProxy::handshakes() const
{
    std::lock_guard lock(mutex_);
    return handshakes_;
}

void RelayProxy::serve()
{
    long last_work = monotonic_ms();
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        if (poll_sockets(&waiting, 1, 50) <= 0) {
            if (monotonic_ms() - last_work > 60000) {
                return;
            }
            continue;
        }
        const SocketHandle client(accept_connection(listener_.get()));
        if (client.valid()) {
            handle(client.get());
            // Taken after the connection is done, so a long relay does not count as idle time.
            last_work = monotonic_ms();
        }
    }
}

void RelayProxy::handle(NativeSocket client)
{
    SocketHandle peer;
    if (kind_ == Kind::http_connect) {
        const std::string request = read_http_request(client);
        {
            // Stored before the target is tried, so refused connections show up in handshakes() as
            // well.
            std::lock_guard lock(mutex_);
            handshakes_.push_back(request);
        }
        char host[64] = {};
        unsigned port = 0;
        if (std::sscanf(request.c_str(), "CONNECT %63[0-9.]:%u ", host, &port) == 2) {
            in_addr address{};
            ::inet_pton(AF_INET, host, &address);
            peer = connect_loopback(address.s_addr, htons(static_cast<std::uint16_t>(port)));
        }
        const std::string reply = peer.valid() ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                               : "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        send_bytes(client, reply.data(), reply.size());
    } else {
        char head[8];
        if (!read_exactly(client, head, sizeof head)) {
            return;
        }
        std::string handshake(head, sizeof head);
        // Starts at 1 to enter the loop. The closing zero is stored too, so an empty user id makes
        // a handshake of 9 bytes.
        char byte = 1;
        while (byte != 0 && read_exactly(client, &byte, 1)) {
            handshake += byte;  // the user id, ended by a zero byte
        }
        {
            std::lock_guard lock(mutex_);
            handshakes_.push_back(handshake);
        }
        std::uint16_t port = 0;
        std::uint32_t address = 0;
        // Bytes 2 and 3 are the port and 4 to 7 the address, copied unswapped because
        // connect_loopback wants network order.
        std::memcpy(&port, head + 2, 2);
        std::memcpy(&address, head + 4, 4);
        if (head[0] == 4 && head[1] == 1) {
            peer = connect_loopback(address, port);
        }
        // The second byte tells the client the outcome: 0x5A for granted, 0x5B for refused.
        const char reply[8] = {0, static_cast<char>(peer.valid() ? 0x5A : 0x5B), 0, 0, 0, 0, 0, 0};
        send_bytes(client, reply, sizeof reply);
    }
    if (peer.valid()) {
        relay(client, peer.get());
    }
}
