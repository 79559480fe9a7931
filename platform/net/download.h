#pragma once
// Plain downloads of a whole resource: into bytes, or into a file with progress
// notifications. One GET with no headers of the caller's, redirects followed,
// the same TLS settings and bounds as every exchange (net_settings.h), the
// environment's proxy setting. Only a 2xx answer counts as a success.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Called on the downloading thread (the caller's) whenever the count of received
// bytes or the expected total (0 while unknown) changes, and once more with the
// final count as both values when the download succeeded.
using DownloadProgress = std::function<void(std::uint64_t count, std::uint64_t total)>;

// Downloads `url` into the file `path`. The data goes into a temporary file beside
// it that replaces `path` only when the download succeeded, so a failed download
// leaves an existing file as it was. The new file keeps the permissions of the file
// it replaces (new files get the usual default). Returns download_ok or download_failed.
std::int32_t download_to_file(std::string_view url, std::string_view path,
                              const DownloadProgress& progress = {});
