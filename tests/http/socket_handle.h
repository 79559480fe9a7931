/*
 * Owns one native socket and closes it on destruction; moving hands over that duty, and the
 * declared moves rule out copies, so no socket is closed twice.
 */
#pragma once
// A socket of the test servers that closes itself.

#include <utility>

#include "tests/http/test_socket.h"

class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(NativeSocket socket) : socket_(socket) {}
    ~SocketHandle()
    {
        if (socket_ != no_socket) {
            close_socket(socket_);
        }
    }
    SocketHandle(SocketHandle&& other) noexcept : socket_(std::exchange(other.socket_, no_socket)) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept
    {
        // The swap leaves the old socket to `other`, whose destructor closes it.
        std::swap(socket_, other.socket_);
        return *this;
    }

    NativeSocket get() const { return socket_; }
    bool valid() const { return socket_ != no_socket; }

private:
    NativeSocket socket_ = no_socket;
};
