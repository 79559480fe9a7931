#include "platform/net/download.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/ascii.h"
#include "platform/net/curl_exchange.h"
#include "platform/net/download_parts.h"
#include "platform/net/in_flight_files.h"
#include "platform/process/process_liveness.h"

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

bool succeeded(const ExchangeResult& result)
{
    return result.transport_ok && result.answer_received && result.status >= 200 && result.status < 300;
}

// A file is the body of a 200 answer, as sent.
bool file_arrived(const ExchangeResult& result)
{
    return result.transport_ok && result.answer_received && result.status == 200 &&
           !has_content_encoding(result.header_block);
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileClose>;

InFlightFiles<char, PATH_MAX> in_flight_files;

// A new temporary file in a new staging folder beside the final one (its name
// plus a unique suffix), created with the default permissions the process's
// umask gives; file and folder are removed again unless the file was put in
// the final file's place, and then the emptied folder goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& final_path)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string folder = final_path + staging_folder_suffix(current_process_id(), counter++);
            if (::mkdir(folder.c_str(), 0700) != 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return;
            }
            folder_ = folder;
            folder_slot_ = in_flight_files.add(folder_);
            const std::string path = folder + "/" + std::string(staged_file_name);
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                path_ = path;
                slot_ = in_flight_files.add(path_);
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
        in_flight_files.remove(slot_);
        if (!folder_.empty()) {
            ::rmdir(folder_.c_str());
        }
        in_flight_files.remove(folder_slot_);
    }
    const std::string& path() const { return path_; }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* file() const { return file_.get(); }
    // Closes the file; false when its data could not all be written.
    bool close() { return std::fclose(file_.release()) == 0; }
    // Takes on the permissions of `final_path` when it exists (an executable stays executable).
    void take_permissions_of(const std::string& final_path)
    {
        struct stat existing {};
        if (::stat(final_path.c_str(), &existing) == 0) {
            ::chmod(path_.c_str(), existing.st_mode & 07777);
        }
    }
    // Replaces `final_path` in one step.
    bool put_in_place_of(const std::string& final_path)
    {
        placed_ = ::rename(path_.c_str(), final_path.c_str()) == 0;
        return placed_;
    }

private:
    std::string folder_;
    std::string path_;
    OwnedFile file_;
    bool placed_ = false;
    int slot_ = -1;
    int folder_slot_ = -1;
};

}  // namespace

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

std::int32_t download_to_file(std::string_view url, std::string_view path, const FileDownloadOptions& options)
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
    bool too_large = false;
    std::uint64_t written = 0;
    request->on_body = [&](const char* data, std::size_t length) {
        if (too_large || length > options.size_cap - written) {
            too_large = true;
            return false;
        }
        if (std::fwrite(data, 1, length, temporary.file()) != length) {
            write_failed = true;
            return false;
        }
        if (options.on_data) {
            options.on_data(data, length);
        }
        written += length;
        return true;
    };
    // An announced length past the cap ends the download before most of it arrives.
    request->on_progress = [&](std::uint64_t count, std::uint64_t total) {
        too_large = too_large || total > options.size_cap;
        if (options.progress) {
            options.progress(count, total);
        }
    };
    bool stopped = false;
    if (options.keep_going) {
        request->keep_going = [&] {
            stopped = stopped || !options.keep_going();
            return !stopped;
        };
    }
    request->total_timeout_ms = options.total_timeout_ms;
    const auto started = std::chrono::steady_clock::now();
    const ExchangeResult result = run_exchange(*request);
    const bool closed = temporary.close();
    // The exchange's own deadline counts whole milliseconds from a moment a
    // little later than `started`, so it can end a hair before the full time.
    constexpr long timer_slack_ms = 20;
    if (stopped) {
        return download_stopped;
    }
    if (!result.transport_ok && options.total_timeout_ms > 0 &&
        std::chrono::steady_clock::now() - started >=
            std::chrono::milliseconds(std::max(0L, options.total_timeout_ms - timer_slack_ms))) {
        return download_timed_out;
    }
    if (!file_arrived(result) || write_failed || too_large || !closed) {
        return download_failed;
    }
    temporary.take_permissions_of(target);
    return finish_download(options, ArrivedFile{temporary.path(), written, announced_length(result.header_block)},
                           [&] { return temporary.put_in_place_of(target); });
}

void remove_stale_download_files(std::string_view directory)
{
    const std::string folder(directory);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) {
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::optional<long> owner = temporary_file_owner(entry->d_name);
        if (!owner) {
            continue;
        }
        const std::string staging = folder + "/" + entry->d_name;
        const bool stale = staging_left_behind(*owner, in_flight_files.contains(staging));
        const std::string staged = staging + "/" + std::string(staged_file_name);
        struct stat status {};
        if (stale && ::lstat(staging.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            ::lstat(staged.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::unlink(staged.c_str()) == 0) {
            ::rmdir(staging.c_str());  // stays when anything else is in it
        }
    }
}

void remove_unfinished_download_files()
{
    // Files first, then their emptied folders, whatever slots they were given.
    in_flight_files.remove_all([](const char* path) { ::unlink(path); });
    in_flight_files.remove_all([](const char* path) { ::rmdir(path); });
}
