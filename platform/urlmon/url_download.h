#pragma once
// The platform's own URL download into a file, reporting to a caller's
// bind-status callback object.

#include <cstdint>
#include <string>
#include <string_view>

// Downloads `url` (a GBK text) into the file `path` (a file-system path, platform/file/file_system_path.h), which is
// created or overwritten. `status_callback` is an object in the form of
// bind_status_abi.h; the download calls its methods on this thread until it
// returns. No bind flags are asked for; no copy stays in the internet cache,
// and none from before answers for the address. Returns the download's result code:
// 0 when the whole answer was written, a negative code otherwise.
std::int32_t url_download_to_file(std::string_view url, const std::string& path, void* status_callback);
