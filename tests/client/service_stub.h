#pragma once
// A raw HTTP server that stands in for a service on a fixed port of a
// loopback address: it keeps the exact bytes of every request and answers
// each with the bytes its handler gives. One request per connection.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/http/socket_handle.h"

class ServiceStub {
public:
    // The whole answer (status line, headers, body) to one request.
    using Handler = std::function<std::string(const std::string& request)>;

    // Port 0 takes a free one.
    ServiceStub(const std::string& address, int port, Handler handler);
    ~ServiceStub();
    ServiceStub(const ServiceStub&) = delete;
    ServiceStub& operator=(const ServiceStub&) = delete;

    bool listening() const { return listener_.valid(); }
    int port() const { return port_; }
    std::vector<std::string> requests() const;

private:
    void serve();

    Handler handler_;
    SocketHandle listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A "200 OK" answer carrying `body` as UTF-8 JSON.
std::string json_answer(const std::string& body);
