#pragma once
// What the downloads of every platform share: the names of their temporary
// files, which of them are left behind, the length an answer announces, and
// the end of a download once its file has arrived.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/download.h"

// A download's temporary file lives alone in a staging folder of its own beside
// the final file, "<final name>.part<process id>-<number>", under the name
// staged_file_name. The clean-up removes only such a file in such a folder,
// and the folder only once that file is gone from it: a file of the user's that
// merely has a name like this, or anything else put into the folder, stays.
inline constexpr std::string_view temporary_marker = ".part";
inline constexpr std::string_view staged_file_name = "staged-download";

// What a staging folder's name adds to the final file's: ".part<process id>-<number>".
std::string staging_folder_suffix(std::uint32_t process_id, unsigned number);

// The process id in a staging folder's name, if it is one.
std::optional<long> temporary_file_owner(std::string_view name);

// True when a staging folder of `owner` is left behind: its process has ended,
// or it is this process's and no download of it is writing there (`in_flight`).
bool staging_left_behind(long owner, bool in_flight);

// The value of the final answer's Content-Length line (in a header block of CR LF
// ended lines), when it has one that is a plain decimal number and the body is not
// sent in chunks.
std::optional<std::uint64_t> announced_length(const std::string& header_block);

// True when the final answer's header block names a Content-Encoding other than
// "identity": its body is not the resource's bytes as they are.
bool has_content_encoding(const std::string& header_block);

// The end of a download whose file has arrived whole: the caller's `accept`,
// then `put_in_place` (the staged file over the final one), then the last
// progress report. download_ok, or download_failed when either refuses.
std::int32_t finish_download(const FileDownloadOptions& options, const ArrivedFile& file,
                             const std::function<bool()>& put_in_place);
