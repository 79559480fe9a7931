#include "platform/net/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/curl_exchange.h"

namespace {

std::optional<ExchangeRequest> plain_get(std::string_view url)
{
    std::optional<HttpAddress> address = parse_http_url(url);
    if (!address) {
        return std::nullopt;
    }
    ExchangeRequest request;
    request.address = std::move(*address);
    request.verb = "GET";
    request.route = ExchangeRequest::Route::environment;
    return request;
}

// An intact transfer is not enough: a 404 page, or a redirect that was not followed, arrives
// without a transport error and still counts as a failure.
bool succeeded(const ExchangeResult& result)
{
    return result.transport_ok && result.answer_received && result.status >= 200 && result.status < 300;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileClose>;

// A new temporary file beside the final one (its name plus a unique suffix), created
// with the default permissions the process's umask gives, and removed again unless
// it was put in the final file's place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& final_path)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path =
                final_path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno == EEXIST) {
                continue;
            }
            if (descriptor >= 0) {
                path_ = path;
                file_.reset(::fdopen(descriptor, "wb"));
                if (!file_) {
                    ::close(descriptor);
                }
            }
            return;
        }
    }
    ~TemporaryFile()
    {
        file_.reset();
        if (!placed_ && !path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* file() const { return file_.get(); }
    // Closes the file; false when its data could not all be written.
    bool close() { return std::fclose(file_.release()) == 0; }
    // Replaces `final_path`, passing on the replaced file's permissions (an executable
    // stays executable).
    bool put_in_place_of(const std::string& final_path)
    {
        struct stat existing {};
        if (::stat(final_path.c_str(), &existing) == 0) {
            ::chmod(path_.c_str(), existing.st_mode & 07777);
        }
        placed_ = ::rename(path_.c_str(), final_path.c_str()) == 0;
        return placed_;
    }

private:
    std::string path_;
    OwnedFile file_;
    bool placed_ = false;
};

}  // namespace

// Every failure gives empty bytes, so the caller cannot tell it from an empty answer.
Bytes download_bytes(std::string_view url, std::size_t max_bytes)
{
    std::optional<ExchangeRequest> request = plain_get(url);
    if (!request) {
        return {};
    }
    request->total_timeout_ms = net_default_total_timeout_ms;
    request->body_cap = max_bytes;
    ExchangeResult result = run_exchange(*request);
    if (!succeeded(result) || result.body_over_cap) {
        return {};
    }
    return std::move(result.body);
}

std::int32_t download_to_file(std::string_view url, std::string_view path,
                              const DownloadProgress& progress)
{
    std::optional<ExchangeRequest> request = plain_get(url);
    if (!request) {
        return download_failed;
    }
    const std::string target(path);
    TemporaryFile temporary(target);
    if (temporary.file() == nullptr) {
        return download_failed;
    }
    bool write_failed = false;
    std::uint64_t written = 0;
    request->on_body = [&](const char* data, std::size_t length) {
        if (std::fwrite(data, 1, length, temporary.file()) != length) {
            write_failed = true;
            return false;
        }
        written += length;
        return true;
    };
    if (progress) {
        request->on_progress = progress;
    }
    const ExchangeResult result = run_exchange(*request);
    const bool closed = temporary.close();
    if (!succeeded(result) || write_failed || !closed || !temporary.put_in_place_of(target)) {
        return download_failed;
    }
    if (progress) {
        progress(written, written);
    }
    return download_ok;
}
