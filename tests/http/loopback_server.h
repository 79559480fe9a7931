#pragma once
// A raw HTTP server on a loopback address for the tests: it records the exact
// bytes of every request and answers with scripted bytes. One request per
// connection; the connection is closed (or reset) after the reply. The server
// thread ends when the object goes, or by itself after a minute without work.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bytes.h"
#include "tests/http/socket_handle.h"

struct ScriptedReply {
    std::string bytes;
    bool reset_after = false;  // close with a TCP reset instead of an orderly close
    int delay_ms = 0;          // wait before replying
    // > 0: the reply's header block goes out at once, then its body one byte at
    // a time, this long apart, until it is all sent, the peer leaves or the
    // server stops: a server that never stalls long enough to trip a stall
    // bound, yet never finishes either.
    int drip_interval_ms = 0;
};

// The reply `bytes` dripped at `bytes_per_second` (at least 1).
inline ScriptedReply dripped_reply(std::string bytes, int bytes_per_second)
{
    return ScriptedReply{std::move(bytes), false, 0, 1000 / (bytes_per_second < 1 ? 1 : bytes_per_second)};
}

class LoopbackServer {
public:
    using Handler = std::function<ScriptedReply(const std::string& request, int index)>;

    // `port` 0 takes a free port; another number is that port (a service's fixed one),
    // and when it cannot be had the server does not listen (see listening()).
    explicit LoopbackServer(Handler handler, const std::string& address = "127.0.0.1", int port = 0);
    // Always the same reply.
    explicit LoopbackServer(const std::string& reply, const std::string& address = "127.0.0.1", int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return listener_.valid(); }
    int port() const { return port_; }
    const std::string& address() const { return address_; }
    // "http://address:port"
    std::string base_url() const;
    std::string host_port() const;
    std::vector<std::string> requests() const;
    std::string last_request() const;

private:
    void serve();
    void handle(const SocketHandle& client, int index);

    Handler handler_;
    std::string address_;
    SocketHandle listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A whole HTTP/1.1 answer with Content-Length.
std::string http_answer(const std::string& status_line, const std::string& header_lines, const std::string& body);

// A "200 OK" answer with the given header lines (each ended by CR LF) and body.
inline std::string ok_answer(const std::string& body, const std::string& headers = "")
{
    return http_answer("HTTP/1.1 200 OK", headers, body);
}

// A "200 OK" answer carrying `body` as UTF-8 JSON.
inline std::string json_answer(const std::string& body)
{
    return ok_answer(body, "Content-Type: application/json; charset=utf-8\r\n");
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A listening TCP socket on `address` and `port`, or a free port when `port` is 0 (invalid
// when it could not be had); the port it listens on goes to `port`.
SocketHandle open_loopback_listener(const std::string& address, int backlog, int& port);

// Reads one HTTP request (header block and a Content-Length body) from a socket.
std::string read_http_request(NativeSocket socket);

// A port on `address` on which nothing listens (taken free, then let go).
int closed_loopback_port(const std::string& address);
