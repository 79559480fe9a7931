#include "sim/connection_front.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "sim/socket_stream.h"
#include "sim/tls_stream.h"

namespace {

// How often the front looks for connections past their deadline: deadlines
// are kept to within this.
constexpr int sweep_milliseconds = 100;
// After an answer the worker waits this long for the client's next request
// before it hands the connection back to the front: a client that keeps its
// connection busy then costs no hand-over per request.
constexpr int linger_milliseconds = 2;
constexpr size_t receive_chunk = 16 * 1024;

// Appends what the socket holds until it would block or a whole request is
// there; false once the peer has closed or the connection failed.
bool receive_available(int fd, std::string& received, const RequestBounds& bounds)
{
    char chunk[receive_chunk];
    while (!is_whole_request(received, bounds)) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            received.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        } else if (errno != EINTR) {
            break;
        }
    }
    return true;
}

}  // namespace

ConnectionFront::ConnectionFront(int listening, RoutedServer& server, httplib::TaskQueue& pool, FrontLimits limits,
                                 SSL_CTX* tls)
    : listening_(listening),
      server_(server),
      pool_(pool),
      limits_(limits),
      tls_(tls),
      poller_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    ::fcntl(listening_, F_SETFL, ::fcntl(listening_, F_GETFL) | O_NONBLOCK);
    for (int fd : {listening_, wake_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(poller_, EPOLL_CTL_ADD, fd, &event);
    }
}

ConnectionFront::~ConnectionFront()
{
    stop();
    {
        std::lock_guard lock(mutex_);
        for (const auto& [fd, connection] : connections_) ::close(fd);
        connections_.clear();
    }
    ::close(listening_);
    ::close(poller_);
    ::close(wake_);
}

void ConnectionFront::stop()
{
    if (stopping_.exchange(true)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t rung = ::write(wake_, &one, sizeof one);
}

void ConnectionFront::run()
{
    epoll_event events[64];
    auto next_sweep = Clock::now();
    while (!stopping_) {
        const int count = ::epoll_wait(poller_, events, 64, sweep_milliseconds);
        for (int i = 0; i < count && !stopping_; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listening_)
                accept_all();
            else if (fd != wake_)
                read_from(fd);
        }
        if (Clock::now() >= next_sweep) {
            close_expired();
            next_sweep = Clock::now() + std::chrono::milliseconds(sweep_milliseconds);
        }
    }
    // Connections with a worker are closed by it once its answer is out.
    std::lock_guard lock(mutex_);
    std::vector<int> idle;
    for (const auto& [fd, connection] : connections_)
        if (!connection.with_worker) idle.push_back(fd);
    for (int fd : idle) close_connection(fd);
}

void ConnectionFront::watch(int fd, bool add)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = fd;
    ::epoll_ctl(poller_, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
}

void ConnectionFront::set_accepting(bool accepting)
{
    if (accepting_ == accepting) return;
    accepting_ = accepting;
    epoll_event event{};
    event.events = accepting ? std::uint32_t{EPOLLIN} : 0;
    event.data.fd = listening_;
    ::epoll_ctl(poller_, EPOLL_CTL_MOD, listening_, &event);
}

void ConnectionFront::accept_all()
{
    std::lock_guard lock(mutex_);
    while (connections_.size() < limits_.most_open) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors (or another lasting error): try again at the
            // next sweep rather than spin on a listening socket that stays ready.
            if (errno != EAGAIN && errno != EWOULDBLOCK) set_accepting(false);
            return;
        }
        // Headers and body go out in separate writes; without this Nagle holds
        // the body back for the peer's delayed acknowledgement.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Connection& connection = connections_[fd];
        connection.deadline = Clock::now() + limits_.idle;
        watch(fd, true);
    }
    set_accepting(false);
}

void ConnectionFront::read_from(int fd)
{
    std::lock_guard lock(mutex_);
    const auto found = connections_.find(fd);
    if (found == connections_.end() || found->second.with_worker) return;
    Connection& connection = found->second;
    if (tls_) {
        connection.started = Clock::now();
        hand_to_worker(fd, connection);
        return;
    }
    const bool first_bytes = connection.received.empty();
    if (!receive_available(fd, connection.received, limits_.bounds)) {
        close_connection(fd);
        return;
    }
    if (first_bytes && !connection.received.empty()) {
        connection.started = Clock::now();
        connection.deadline = connection.started + limits_.request;
    }
    if (is_whole_request(connection.received, limits_.bounds))
        hand_to_worker(fd, connection);
    else
        watch(fd, false);
}

void ConnectionFront::hand_to_worker(int fd, Connection& connection)
{
    connection.with_worker = true;
    pool_.enqueue([this, fd, received = std::move(connection.received), started = connection.started,
                   requests = connection.requests]() mutable { serve(fd, std::move(received), started, requests); });
    connection.received.clear();
}

void ConnectionFront::serve(int fd, std::string received, Clock::time_point started, std::size_t requests)
{
    if (tls_) return serve_tls(fd, started);
    // Pipelined requests that have arrived whole are answered here in turn.
    while (!stopping_) {
        SocketStream stream(fd, std::move(received), started + limits_.request, limits_.write);
        const bool last = ++requests >= limits_.requests_per_connection;
        bool asked_to_close = false;
        if (!server_.serve_request(stream, last, asked_to_close) || asked_to_close || last) break;
        received = stream.take_unread();
        // Line ends left over from a request the HTTP layer refused unread
        // (and the blank lines a client may send between requests).
        received.erase(0, received.find_first_not_of("\r\n"));
        started = Clock::now();
        if (received.empty()) {
            pollfd poller{fd, POLLIN, 0};
            if (::poll(&poller, 1, linger_milliseconds) > 0 && !receive_available(fd, received, limits_.bounds)) break;
            started = Clock::now();
        }
        if (!is_whole_request(received, limits_.bounds)) {
            give_back(fd, std::move(received), started, requests);
            return;
        }
    }
    std::lock_guard lock(mutex_);
    close_connection(fd);
}

void ConnectionFront::serve_tls(int fd, Clock::time_point started)
{
    {
        TlsStream stream(fd, tls_, started + limits_.request, limits_.write);
        bool asked_to_close = false;
        if (!stopping_ && stream.handshake()) server_.serve_request(stream, true, asked_to_close);
    }
    std::lock_guard lock(mutex_);
    close_connection(fd);
}

void ConnectionFront::give_back(int fd, std::string received, Clock::time_point started, std::size_t requests)
{
    std::lock_guard lock(mutex_);
    Connection& connection = connections_[fd];
    if (stopping_) {
        close_connection(fd);
        return;
    }
    connection.with_worker = false;
    connection.requests = requests;
    connection.started = started;
    connection.deadline = received.empty() ? Clock::now() + limits_.idle : started + limits_.request;
    connection.received = std::move(received);
    watch(fd, false);
}

void ConnectionFront::close_connection(int fd)
{
    // Forgotten before it is closed: the number may be handed out again by
    // the next accept at once.
    connections_.erase(fd);
    ::close(fd);
    if (connections_.size() < limits_.most_open) set_accepting(true);
}

void ConnectionFront::close_expired()
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    std::vector<int> expired;
    for (const auto& [fd, connection] : connections_)
        if (!connection.with_worker && now >= connection.deadline) expired.push_back(fd);
    for (int fd : expired) close_connection(fd);
    if (connections_.size() < limits_.most_open) set_accepting(true);
}
