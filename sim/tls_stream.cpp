#include "sim/tls_stream.h"

#include <poll.h>

#include <climits>

TlsStream::TlsStream(int fd, SSL_CTX* context, Clock::time_point read_deadline, std::chrono::milliseconds write_timeout)
    : SocketStream(fd, {}, read_deadline, write_timeout), ssl_(SSL_new(context))
{
    if (ssl_) SSL_set_fd(ssl_, fd);
}

TlsStream::~TlsStream()
{
    if (!ssl_) return;
    SSL_shutdown(ssl_);  // one close_notify, not waited for
    SSL_free(ssl_);
}

bool TlsStream::wait_after(int result, Clock::time_point until) const
{
    switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: return wait_for(POLLIN, until);
    case SSL_ERROR_WANT_WRITE: return wait_for(POLLOUT, until);
    default: return false;
    }
}

bool TlsStream::handshake()
{
    if (!ssl_) return false;
    for (;;) {
        const int result = SSL_accept(ssl_);
        if (result == 1) return true;
        if (!wait_after(result, read_deadline())) return false;
    }
}

bool TlsStream::is_readable() const { return SSL_pending(ssl_) > 0 || wait_for(POLLIN, read_deadline()); }

ssize_t TlsStream::read(char* ptr, size_t size)
{
    for (;;) {
        const int result = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        if (result > 0) return result;
        if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) return 0;
        if (!wait_after(result, read_deadline())) return -1;
    }
}

ssize_t TlsStream::write(const char* ptr, size_t size)
{
    const auto until = write_deadline();
    for (;;) {
        const int result = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        if (result > 0) return result;
        if (!wait_after(result, until)) return -1;
    }
}
