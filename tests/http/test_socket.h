#pragma once
// The few socket calls of the test servers, over POSIX sockets or Winsock.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstddef>
#include <thread>

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket no_socket = INVALID_SOCKET;
inline constexpr int no_signal_flag = 0;
inline constexpr int shut_write = SD_SEND;
inline void close_socket(NativeSocket socket) { ::closesocket(socket); }
inline int poll_sockets(pollfd* sockets, unsigned count, int timeout_ms)
{
    return ::WSAPoll(sockets, count, timeout_ms);
}
#else
using NativeSocket = int;
inline constexpr NativeSocket no_socket = -1;
inline constexpr int no_signal_flag = MSG_NOSIGNAL;
inline constexpr int shut_write = SHUT_WR;
inline void close_socket(NativeSocket socket) { ::close(socket); }
inline int poll_sockets(pollfd* sockets, unsigned count, int timeout_ms) { return ::poll(sockets, count, timeout_ms); }
#endif

// An IPv4 stream socket, close-on-exec where the system has it (a program a test
// starts must not keep a port open). Winsock is started on first use.
NativeSocket open_tcp_socket();

// The next connection waiting on `listener` (close-on-exec where the system has it).
inline NativeSocket accept_connection(NativeSocket listener)
{
#ifdef _WIN32
    return ::accept(listener, nullptr, nullptr);
#else
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

inline long receive_bytes(NativeSocket socket, char* buffer, std::size_t capacity)
{
    return ::recv(socket, buffer, static_cast<int>(capacity), 0);
}

inline long send_bytes(NativeSocket socket, const char* data, std::size_t count)
{
    return ::send(socket, data, static_cast<int>(count), no_signal_flag);
}

template <typename Option>
int set_socket_option(NativeSocket socket, int level, int name, const Option& value)
{
    return ::setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

inline void sleep_ms(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
