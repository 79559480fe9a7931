/*
 * Serves scripted HTTP replies over raw loopback sockets and hands out loopback ports.
 * Constructing a server opens the listener and starts one thread, which accepts a connection,
 * reads and stores its request, asks the handler for a reply, sends it and closes before taking
 * the next. The test thread reads the stored requests under the same mutex the server thread holds
 * to add one. The destructor sets a flag and joins, so the thread is gone before the members it
 * uses.
 */
#include "tests/http/loopback_server.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/base/ascii.h"

namespace {

constexpr auto idle_limit = std::chrono::minutes(1);

// The search text starts with CR LF so that a longer name ending in these letters does not match.
// It is 17 characters long, which is the offset to the value, and strtoul passes over the blank
// after the colon. No such line gives 0.
std::size_t content_length_of(const std::string& head)
{
    const std::string lower = to_lower_ascii(head);
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

// Sends one byte every `interval_ms` until all are sent; false when the peer
// left or `stopping` was set.
bool drip_all(NativeSocket socket, const std::string& bytes, int interval_ms, const std::atomic<bool>& stopping)
{
    for (char byte : bytes) {
        // The flag is read before each byte, so a stop waits for about one interval and not for
        // the rest of the body.
        if (stopping || send_bytes(socket, &byte, 1) != 1) {
            return false;
        }
        sleep_ms(interval_ms);
    }
    return true;
}

// Loops because one send may take just part of the bytes; a failed send ends it without telling
// the caller.
void send_all(NativeSocket socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long count = send_bytes(socket, bytes.data() + sent, bytes.size() - sent);
        if (count <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(count);
    }
}

}  // namespace

std::string read_http_request(NativeSocket socket)
{
    std::string data;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    for (;;) {
        if (wanted == std::string::npos) {
            const std::size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                // The substring keeps the CR LF of the last header line but not the blank line.
                // With the blank line found at offset 34 and a Content-Length of 3, the request is
                // whole at 34 + 4 + 3 = 41 bytes.
                wanted = end + 4 + content_length_of(data.substr(0, end + 2));
            }
        }
        if (wanted != std::string::npos && data.size() >= wanted) {
            return data;
        }
        pollfd waiting{socket, POLLIN, 0};
        // Ten seconds of silence, like a close or an error below, give back whatever has come so
        // far.
        if (poll_sockets(&waiting, 1, 10000) <= 0) {
            return data;
        }
        const long count = receive_bytes(socket, buffer, sizeof buffer);
        if (count <= 0) {
            return data;
        }
        data.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string http_answer(const std::string& status_line, const std::string& header_lines, const std::string& body)
{
    // Content-Length follows header_lines directly, so each of those lines must bring its own CR
    // LF.
    return status_line + "\r\n" + header_lines + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

LoopbackServer::LoopbackServer(Handler handler, const std::string& address, int port)
    : handler_(std::move(handler)), address_(address), port_(port)
{
    listener_ = open_loopback_listener(address_, 64, port_);
    if (!listener_.valid()) {
        return;
    }
    // Started last, when the listener is open and port_ holds the real port.
    thread_ = std::thread([this] { serve(); });
}

// The lambda keeps its own copy of the reply, since the caller's string may be gone when a
// connection comes.
LoopbackServer::LoopbackServer(const std::string& reply, const std::string& address, int port)
    : LoopbackServer([reply](const std::string&, int) { return ScriptedReply{reply}; }, address, port)
{
}

LoopbackServer::~LoopbackServer()
{
    stopping_ = true;
    // Without a listener no thread was started; one that ended by itself when idle must still be
    // joined.
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string LoopbackServer::base_url() const { return "http://" + host_port(); }

std::string LoopbackServer::host_port() const { return address_ + ":" + std::to_string(port_); }

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string LoopbackServer::last_request() const
{
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string() : requests_.back();
}

void LoopbackServer::serve()
{
    auto last_work = std::chrono::steady_clock::now();
    int index = 0;
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        // The 50 ms wait bounds how long an idle server takes to notice stopping_.
        if (poll_sockets(&waiting, 1, 50) <= 0) {
            if (std::chrono::steady_clock::now() - last_work > idle_limit) {
                return;  // nobody came for a minute: stop by ourselves
            }
            continue;
        }
        const SocketHandle client(accept_connection(listener_.get()));
        if (!client.valid()) {
            continue;
        }
        handle(client, index++);
        last_work = std::chrono::steady_clock::now();
    }
}

void LoopbackServer::handle(const SocketHandle& connection, int index)
{
    const NativeSocket client = connection.get();
    const std::string request = read_http_request(client);
    {
        // Stored before the reply goes out, so a client that has its answer can count on
        // last_request() holding this request. The lock is let go before the handler runs.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const ScriptedReply reply = handler_(request, index);
    if (reply.delay_ms > 0) {
        sleep_ms(reply.delay_ms);
    }
    if (reply.drip_interval_ms > 0) {
        const std::size_t head_end = reply.bytes.find("\r\n\r\n");
        // A reply without a blank line has no head to send at once, so all of it is dripped.
        const std::size_t body_start = head_end == std::string::npos ? 0 : head_end + 4;
        send_all(client, reply.bytes.substr(0, body_start));
        if (!drip_all(client, reply.bytes.substr(body_start), reply.drip_interval_ms, stopping_)) {
            return;
        }
    } else {
        send_all(client, reply.bytes);
    }
    if (reply.reset_after) {
        // Give the peer time to take what was sent, then reset the connection.
        sleep_ms(200);
        // l_linger stays 0, so the close that follows when serve() drops the connection sends a
        // reset.
        linger abort_on_close{};
        abort_on_close.l_onoff = 1;
        set_socket_option(client, SOL_SOCKET, SO_LINGER, abort_on_close);
    } else {
        ::shutdown(client, shut_write);
        // Closing with unread input can reset the connection and cost the peer the end of the
        // reply, so read on until it closes or is silent for 200 ms.
        char drain[256];
        pollfd waiting{client, POLLIN, 0};
        while (poll_sockets(&waiting, 1, 200) > 0 && receive_bytes(client, drain, sizeof drain) > 0) {}
    }
}

SocketHandle open_loopback_listener(const std::string& address, int backlog, int& port)
{
    SocketHandle owner(open_tcp_socket());
    const NativeSocket listener = owner.get();
    if (!owner.valid()) {
        return owner;
    }
    set_socket_option(listener, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(listener, backlog) != 0) {
        return SocketHandle();
    }
    socklen_t length = sizeof where;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    // Replaces a requested 0 with the port the system chose; on the failures above, port keeps its
    // value.
    port = ntohs(where.sin_port);
    return owner;
}

int closed_loopback_port(const std::string& address)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    // Bound to port 0 but never put to listening; the handle closes it on return.
    const SocketHandle probe(open_tcp_socket());
    ::bind(probe.get(), reinterpret_cast<sockaddr*>(&where), sizeof where);
    socklen_t length = sizeof where;
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&where), &length);
    return ntohs(where.sin_port);
}
