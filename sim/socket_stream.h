#pragma once
// The byte stream of one accepted connection as the HTTP layer reads and
// writes it. Bytes the connection front has already read come first. Every
// read waits only until the request's deadline, however the bytes trickle in,
// so a client that sends its request too slowly is cut; a write waits at most
// write_timeout for room.
#include <httplib.h>

#include <chrono>
#include <string>

class SocketStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    SocketStream(int fd, std::string already_read, Clock::time_point read_deadline,
                 std::chrono::milliseconds write_timeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

    // The bytes read from the socket but not yet taken by a read (the start of
    // a pipelined request); the stream holds none afterwards.
    std::string take_unread();
    void set_read_deadline(Clock::time_point deadline) { read_deadline_ = deadline; }

protected:
    // Whether the socket became ready for the poll events before `until`.
    bool wait_for(short events, Clock::time_point until) const;
    Clock::time_point read_deadline() const { return read_deadline_; }
    Clock::time_point write_deadline() const { return Clock::now() + write_timeout_; }

private:
    int fd_;
    std::string unread_;
    size_t unread_start_ = 0;
    Clock::time_point read_deadline_;
    std::chrono::milliseconds write_timeout_;
};
