#pragma once
// A tiny proxy on a loopback address for the tests: it accepts an HTTP CONNECT
// or a SOCKS version 4 handshake, records it, connects to the target (which must
// be a loopback address) and relays bytes both ways until either side closes.
// Connections are served one after another; the thread ends with the object or
// after a minute without work.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/http/socket_handle.h"

class RelayProxy {
public:
    enum class Kind { http_connect, socks4 };

    explicit RelayProxy(Kind kind, const std::string& address = "127.0.0.1");
    ~RelayProxy();
    RelayProxy(const RelayProxy&) = delete;
    RelayProxy& operator=(const RelayProxy&) = delete;

    std::string host_port() const { return address_ + ":" + std::to_string(port_); }
    // The handshake bytes of every connection (the CONNECT request, or the SOCKS request).
    std::vector<std::string> handshakes() const;

private:
    void serve();
    void handle(NativeSocket client);

    Kind kind_;
    std::string address_;
    SocketHandle listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> handshakes_;
    std::thread thread_;
};
