/*
 * Opens IPv4 TCP sockets that child processes do not inherit, with one version for Winsock and one
 * for POSIX.
 */
#include "tests/http/test_socket.h"

#ifdef _WIN32
#include <mutex>

NativeSocket open_tcp_socket()
{
    // Server threads and the test thread may both open sockets; call_once makes the later ones
    // wait until Winsock is started.
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    // Not inherited by programs the test starts.
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
#else
NativeSocket open_tcp_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif
