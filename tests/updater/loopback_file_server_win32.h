#pragma once
// A one-file HTTP server on 127.0.0.1 for the updater's tests on Windows, where
// the test's own process serves the download: every GET gets the same answer,
// shaped to show one fault, and every POST the same JSON answer.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct ServedFile {
    std::string body{};
    std::optional<std::uint64_t> announced_length{};  // the Content-Length line; the body's size when not set
    std::size_t cut_after = std::string::npos;        // the connection closes after this many body bytes
    int pause_between_chunks_ms = 0;                  // sends 16 KiB chunks with this pause between them
    int status = 200;
    bool send_length = true;      // false: no Content-Length line; the body ends with the connection
    std::string extra_headers{};  // more header lines, each ended by CR LF
    bool cacheable = false;       // false: the answer says Cache-Control: no-store
    std::string redirect_to{};    // not empty: every GET is answered with a 302 to this path of the server
    std::size_t hold_after = std::string::npos;  // after this many body bytes, nothing more until the server goes
};

class LoopbackFileServer {
public:
    explicit LoopbackFileServer(ServedFile file);
    ~LoopbackFileServer();
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    // http://127.0.0.1:<port><path>; a path of each test's own keeps the
    // platform's download cache from answering for the server.
    std::string url(std::string_view path) const;
    int answered() const { return answered_.load(); }
    int gets() const { return gets_.load(); }
    int posts() const { return posts_.load(); }
    // Body bytes handed to the network so far, over all answers.
    std::uint64_t body_bytes_sent() const { return body_bytes_sent_.load(); }
    // The body of the answer to every POST (an app-init request) from now on.
    void set_post_answer(std::string answer);

private:
    void serve();
    void answer(std::uintptr_t connection);

    ServedFile file_;
    std::uintptr_t listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> posts_{0};
    std::atomic<int> gets_{0};
    std::atomic<std::uint64_t> body_bytes_sent_{0};
    std::mutex post_mutex_;
    std::string post_answer_;
    std::thread thread_;
};
