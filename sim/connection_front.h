#pragma once
// Serves one listening port without tying a worker to a client that is slow
// to send. One thread accepts the connections and watches them
// all (epoll); a connection goes to a worker of the pool only once it holds a
// whole request (see whole_request.h), and comes back after the answer. So a
// client that connects and stalls, or trickles its request, costs only its own
// connection, and the pool's bounded workers answer everyone else at once.
//
// Deadlines: a connection that sends nothing, after connecting or after its
// last answer, is closed after `idle`; a request must arrive whole within
// `request` of its first byte, however the bytes trickle in; an answer that
// cannot be written for `write` is given up. At most `most_open` connections
// are open at once; the rest wait in the listening backlog.
//
// With TLS the front cannot see the request: a connection goes to a worker at
// its first bytes, and the handshake and one request (the answer closes the
// connection) must then arrive within `request`. A client trickling there
// holds a worker for that long at most.
#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "sim/whole_request.h"

struct FrontLimits {
    std::chrono::milliseconds idle{2000};
    std::chrono::milliseconds request{5000};
    std::chrono::milliseconds write{10000};
    std::size_t most_open = 1024;
    std::size_t requests_per_connection = 100;
    RequestBounds bounds;
};

// The HTTP layer's routing, handlers and error pages, fed one request at a
// time from a stream of the front.
class RoutedServer : public httplib::Server {
public:
    // Reads one request from the stream and answers it; false when the
    // connection cannot go on. connection_closed: the request asked to close.
    bool serve_request(httplib::Stream& stream, bool close_connection, bool& connection_closed)
    {
        return process_request(stream, close_connection, connection_closed, nullptr);
    }
};

class ConnectionFront {
public:
    // Takes over the bound, listening socket; the server, the pool and the TLS
    // context (null for plain HTTP) must outlive the front.
    ConnectionFront(int listening, RoutedServer& server, httplib::TaskQueue& pool, FrontLimits limits,
                    SSL_CTX* tls = nullptr);
    ~ConnectionFront();
    ConnectionFront(const ConnectionFront&) = delete;
    ConnectionFront& operator=(const ConnectionFront&) = delete;

    // Serves until stop(); on its own thread.
    void run();
    // Ends run() and closes every connection; requests under way are answered
    // first. Callable from any thread, also before run() has begun.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        std::string received;        // bytes of the next request so far
        Clock::time_point started;   // when its first byte came
        Clock::time_point deadline;  // when it is closed unless a whole request came
        std::size_t requests = 0;    // answered so far
        bool with_worker = false;    // a worker owns it; the front leaves it alone
    };

    void accept_all();
    void read_from(int fd);
    void hand_to_worker(int fd, Connection& connection);  // with mutex_ held
    void serve(int fd, std::string received, Clock::time_point started, std::size_t requests);
    void serve_tls(int fd, Clock::time_point started);
    void give_back(int fd, std::string received, Clock::time_point started, std::size_t requests);
    void close_connection(int fd);  // with mutex_ held
    void close_expired();
    void watch(int fd, bool add);        // with mutex_ held
    void set_accepting(bool accepting);  // with mutex_ held

    const int listening_;
    RoutedServer& server_;
    httplib::TaskQueue& pool_;
    const FrontLimits limits_;
    SSL_CTX* const tls_;
    const int poller_;
    const int wake_;  // eventfd: stop() rings it
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::unordered_map<int, Connection> connections_;
    bool accepting_ = true;
};
