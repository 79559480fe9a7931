#pragma once
// Plain downloads of a whole resource: into bytes, or into a file with progress
// notifications. One GET with no headers of the caller's, redirects followed,
// the same TLS settings and bounds as every exchange (net_settings.h), the
// environment's proxy setting. Only a 2xx answer counts as a success.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"

// The default cap of download_bytes: pictures and answers, not programs.
inline constexpr std::size_t download_bytes_cap = 8u * 1024u * 1024u;

// The body; empty on any failure (no answer, a status outside 2xx, a body past
// `max_bytes`, the overall deadline of net_settings.h passed).
Bytes download_bytes(std::string_view url, std::size_t max_bytes = download_bytes_cap);

inline constexpr std::int32_t download_ok = 0;
// Any failure: no answer, a status outside 2xx, the file could not be written.
inline constexpr std::int32_t download_failed = static_cast<std::int32_t>(0x800C0008);
// The download's overall deadline (FileDownloadOptions::total_timeout_ms) passed.
inline constexpr std::int32_t download_timed_out = static_cast<std::int32_t>(0x800C000B);
// The caller stopped the download (FileDownloadOptions::keep_going).
inline constexpr std::int32_t download_stopped = static_cast<std::int32_t>(0x80004004);

// Called on the downloading thread (the caller's) whenever the count of received
// bytes or the expected total (0 while unknown) changes, and once more with the
// final count as both values when the download succeeded.
using DownloadProgress = std::function<void(std::uint64_t count, std::uint64_t total)>;

// Downloads `url` into the file `path` (a file-system path, platform/file/file_system_path.h). The data goes into a
// temporary file beside it that replaces `path` only when the download succeeded, so a failed download leaves an
// existing file as it was. The new file keeps the permissions of the file it replaces (new files get the usual
// default). Returns download_ok or download_failed.
std::int32_t download_to_file(std::string_view url, std::string_view path, const DownloadProgress& progress = {});

// What a download has put into its temporary file, for a caller that decides
// whether it may replace the final file.
struct ArrivedFile {
    std::string path;                               // the temporary file, complete and closed
    std::uint64_t size = 0;                         // bytes received and written
    std::optional<std::uint64_t> announced_length;  // the final answer's Content-Length, if it gave one
};

struct FileDownloadOptions {
    DownloadProgress progress;
    // A body announced or grown larger than this ends the download as a failure.
    std::uint64_t size_cap = std::numeric_limits<std::uint64_t>::max();
    // The whole download, redirects included, in milliseconds; once it has passed
    // the download ends with download_timed_out. 0: only the step bounds of
    // net_settings.h (a trickle that never stalls runs on).
    long total_timeout_ms = 0;
    // Sees every chunk of the body as it is written, in order: a digest can be
    // taken while the file streams instead of reading it again.
    std::function<void(const char* data, std::size_t length)> on_data;
    // Called once the body has arrived (2xx, no transport error) and the file is
    // closed with the permissions of the file it is to replace, before it replaces
    // `path`; it may still change them. False fails the download and leaves `path`
    // as it was.
    std::function<bool(const ArrivedFile&)> accept;
    // Asked while the body is awaited and arrives (at every progress report
    // and, while nothing comes, at least every second; possibly from a thread
    // of the download's own, so it must be safe to call from any thread);
    // false stops the transfer: the download ends with download_stopped soon
    // after and leaves `path` as it was. Not asked once the body has arrived.
    std::function<bool()> keep_going;
};

// The same download with a size cap, a deadline, a view of the bytes and a last
// say before the final file is replaced. Only the body of a 200 answer counts,
// and only as sent: an answer with a Content-Encoding other than identity is
// refused, since its bytes are not the file.
std::int32_t download_to_file(std::string_view url, std::string_view path, const FileDownloadOptions& options);

// The temporary files of downloads are staged in folders named after their
// final file, "<final name>.part<process id>-<number>" (download_parts.h).
// Removes those in `directory` whose process has ended (or, for this process,
// that no download of it is writing), and nothing else.
void remove_stale_download_files(std::string_view directory);

// Removes the temporary files of the downloads this process is running now.
// Only unlinks fixed paths: safe in a signal handler and at quick_exit, where
// the downloading threads' own clean-up never runs.
void remove_unfinished_download_files();
