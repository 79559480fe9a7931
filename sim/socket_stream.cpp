#include "sim/socket_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t read_chunk = 16 * 1024;

void numeric_address(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
{
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

}  // namespace

SocketStream::SocketStream(int fd, std::string already_read, Clock::time_point read_deadline,
                           std::chrono::milliseconds write_timeout)
    : fd_(fd), unread_(std::move(already_read)), read_deadline_(read_deadline), write_timeout_(write_timeout)
{
}

bool SocketStream::wait_for(short events, Clock::time_point until) const
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd poller{fd_, events, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool SocketStream::is_readable() const { return unread_start_ < unread_.size() || wait_for(POLLIN, read_deadline_); }

bool SocketStream::is_writable() const
{
    if (!wait_for(POLLOUT, Clock::now() + write_timeout_)) return false;
    // Writable but closed by the peer shows as readable with nothing to read.
    char byte;
    const ssize_t peeked = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

// The socket is non-blocking (the front watches many at once): reads and
// writes wait in poll instead, each only until its own time.
ssize_t SocketStream::read(char* ptr, size_t size)
{
    if (unread_start_ < unread_.size()) {
        const size_t taken = std::min(size, unread_.size() - unread_start_);
        std::memcpy(ptr, unread_.data() + unread_start_, taken);
        unread_start_ += taken;
        return static_cast<ssize_t>(taken);
    }
    // The HTTP layer reads its lines a byte at a time: read a chunk and keep it.
    for (;;) {
        char chunk[read_chunk];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            unread_.assign(chunk, static_cast<size_t>(got));
            unread_start_ = 0;
            return read(ptr, size);
        }
        if (got == 0) return 0;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(POLLIN, read_deadline_)) return -1;
    }
}

ssize_t SocketStream::write(const char* ptr, size_t size)
{
    for (;;) {
        const ssize_t sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        if (sent >= 0) return sent;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(POLLOUT, Clock::now() + write_timeout_)) return -1;
    }
}

void SocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        numeric_address(address, length, ip, port);
}

void SocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        numeric_address(address, length, ip, port);
}

std::string SocketStream::take_unread()
{
    std::string rest = unread_.substr(unread_start_);
    unread_.clear();
    unread_start_ = 0;
    return rest;
}
