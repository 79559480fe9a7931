#include "tests/updater/loopback_file_server_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>

namespace {

struct WinsockUse {
    WinsockUse()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockUse() { ::WSACleanup(); }
};

// send may take only part of the data, so the loop advances by what was accepted until nothing is
// left. The cap of 1 MiB a call keeps the length within the int that send expects.
bool send_all(SOCKET connection, const char* data, std::size_t length)
{
    while (length > 0) {
        const int sent = ::send(connection, data, static_cast<int>(std::min<std::size_t>(length, 1 << 20)), 0);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

LoopbackFileServer::LoopbackFileServer(ServedFile file) : file_(std::move(file))
{
    // A function-local static: Winsock is started once, by the first server, and stays up for
    // later ones until the process exits.
    static WinsockUse winsock;
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, SOMAXCONN);
    int length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listener_ = listener;
    // Started last, because serve() reads listener_ at once.
    thread_ = std::thread([this] { serve(); });
}

LoopbackFileServer::~LoopbackFileServer()
{
    // The order matters: the flag ends the loop, the join waits for the thread to leave it, and
    // only then is the listener closed, so the thread never uses a closed socket.
    stopping_.store(true);
    thread_.join();
    ::closesocket(static_cast<SOCKET>(listener_));
}

std::string LoopbackFileServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackFileServer::set_post_answer(std::string answer)
{
    std::lock_guard lock(post_mutex_);
    post_answer_ = std::move(answer);
}

void LoopbackFileServer::serve()
{
    const SOCKET listener = static_cast<SOCKET>(listener_);
    while (!stopping_.load()) {
        // Rebuilt on each turn, since select overwrites the set with its result.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener, &ready);
        // 50,000 microseconds: an idle server looks at the stop flag about twenty times a second.
        timeval wait{0, 50'000};
        if (::select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
        const SOCKET connection = ::accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET) continue;
        answer(connection);
        ::closesocket(connection);
    }
}

void LoopbackFileServer::answer(std::uintptr_t socket_value)
{
    const SOCKET connection = static_cast<SOCKET>(socket_value);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        request.append(buffer, static_cast<std::size_t>(received));
    }
    if (request.starts_with("POST ")) {
        // The request's body is not looked at: the answer is the same for every key.
        posts_.fetch_add(1);
        std::string post_answer;
        {
            std::lock_guard lock(post_mutex_);
            post_answer = post_answer_;
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(post_answer.size()) + "\r\nConnection: close\r\n\r\n" + post_answer;
        send_all(connection, answer.data(), answer.size());
        ::shutdown(connection, SD_SEND);
        answered_.fetch_add(1);
        return;
    }
    gets_.fetch_add(1);
    if (!file_.redirect_to.empty()) {
        const std::string head = "HTTP/1.1 302 Found\r\nLocation: " + url(file_.redirect_to) +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send_all(connection, head.data(), head.size());
        ::shutdown(connection, SD_SEND);
        answered_.fetch_add(1);
        return;
    }
    const std::uint64_t announced = file_.announced_length.value_or(file_.body.size());
    const std::string head =
        "HTTP/1.1 " + std::to_string(file_.status) + " Answer\r\nContent-Type: application/octet-stream\r\n" +
        (file_.send_length ? "Content-Length: " + std::to_string(announced) + "\r\n" : std::string()) +
        file_.extra_headers + (file_.cacheable ? "" : "Cache-Control: no-store\r\n") + "Connection: close\r\n\r\n";
    if (!send_all(connection, head.data(), head.size())) return;
    const std::size_t to_send = std::min(file_.body.size(), file_.cut_after);
    constexpr std::size_t chunk = 16 * 1024;
    for (std::size_t at = 0; at < to_send && !stopping_.load(); at += chunk) {
        while (at >= file_.hold_after && !stopping_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!send_all(connection, file_.body.data() + at, std::min(chunk, to_send - at))) return;
        body_bytes_sent_.fetch_add(std::min(chunk, to_send - at));
        if (file_.pause_between_chunks_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(file_.pause_between_chunks_ms));
    }
    ::shutdown(connection, SD_SEND);
    answered_.fetch_add(1);
}
