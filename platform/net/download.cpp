#include "platform/net/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/net/curl_exchange.h"

namespace {

ExchangeRequest plain_get(std::string_view url)
{
    ExchangeRequest request;
    request.url = std::string(url);
    request.verb = "GET";
    request.route = ExchangeRequest::Route::environment;
    return request;
}

bool succeeded(const ExchangeResult& result)
{
    return result.transport_ok && result.answer_received && result.status >= 200 && result.status < 300;
}

// A new temporary file beside `path` (the final name plus a unique suffix), created
// with the default permissions the process's umask gives.
int create_temporary_beside(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace

Bytes download_bytes(std::string_view url)
{
    ExchangeResult result = run_exchange(plain_get(url));
    if (!succeeded(result) || result.body_over_cap) {
        return {};
    }
    return std::move(result.body);
}

std::int32_t download_to_file(std::string_view url, std::string_view path,
                              const DownloadProgress& progress)
{
    const std::string target(path);
    std::string temporary;
    const int descriptor = create_temporary_beside(target, temporary);
    if (descriptor < 0) {
        return download_failed;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return download_failed;
    }

    bool write_failed = false;
    std::uint64_t written = 0;
    ExchangeRequest request = plain_get(url);
    request.on_body = [&](const char* data, std::size_t length) {
        if (std::fwrite(data, 1, length, file) != length) {
            write_failed = true;
            return false;
        }
        written += length;
        return true;
    };
    if (progress) {
        request.on_progress = progress;
    }
    const ExchangeResult result = run_exchange(request);
    const bool closed = std::fclose(file) == 0;

    if (!succeeded(result) || write_failed || !closed) {
        ::unlink(temporary.c_str());
        return download_failed;
    }
    // A replaced file passes its permissions on (an executable stays executable).
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return download_failed;
    }
    if (progress) {
        progress(written, written);
    }
    return download_ok;
}
