#pragma once
// A connection of the HTTPS port as the HTTP layer reads and writes it: TLS
// over the non-blocking socket, with the same deadlines as the plain stream.
// The handshake, too, must end within the request's deadline.
#include <openssl/ssl.h>

#include "sim/socket_stream.h"

class TlsStream : public SocketStream {
public:
    TlsStream(int fd, SSL_CTX* context, Clock::time_point read_deadline, std::chrono::milliseconds write_timeout);
    ~TlsStream() override;
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The TLS handshake; false when it failed or the deadline passed.
    bool handshake();

    bool is_readable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;

private:
    // Waits for what the TLS layer asked for after `result`; false on an error
    // or when `until` passed.
    bool wait_after(int result, Clock::time_point until) const;

    SSL* ssl_;
};
