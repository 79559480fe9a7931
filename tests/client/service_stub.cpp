/*
 * Runs a small HTTP responder on a thread of its own. The constructor binds and listens before it
 * starts the thread, so a client may connect as soon as the constructor returns. The thread takes
 * one connection at a time, stores the request under the mutex and then sends the handler's
 * answer. Destruction raises the stop flag and joins the thread.
 */
#include "tests/client/service_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "tests/http/loopback_server.h"

namespace {

SocketHandle listen_on(const std::string& address, int& port)
{
    SocketHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return listener;
    const int yes = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener.get(), 16) != 0)
        return SocketHandle();
    // For port 0 the system picks the port while binding, so the real number is read back into the
    // caller's variable.
    socklen_t length = sizeof where;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
    return listener;
}

}  // namespace

ServiceStub::ServiceStub(const std::string& address, int port, Handler handler)
    : handler_(std::move(handler)), port_(port)
{
    listener_ = listen_on(address, port_);
    if (listener_.valid()) thread_ = std::thread([this] { serve(); });
}

ServiceStub::~ServiceStub()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ServiceStub::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void ServiceStub::serve()
{
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        // The 50 ms limit makes the loop look at the stop flag regularly; otherwise the
        // destructor's join could wait for a client that doesn't come.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const SocketHandle client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) continue;
        const std::string request = read_http_request(client.get());
        {
            // Stored before the answer goes out, so a client that has its answer will find its
            // request in requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const std::string answer = handler_(request);
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t count = ::send(client.get(), answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) break;
            sent += static_cast<std::size_t>(count);
        }
        ::shutdown(client.get(), SHUT_WR);
    }
}

std::string json_answer(const std::string& body)
{
    return http_answer("HTTP/1.1 200 OK", "Content-Type: application/json; charset=utf-8\r\n", body);
}
