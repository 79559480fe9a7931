#pragma once
// What the downloads of every platform share: the names of their temporary
// files and the length an answer announces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A download's temporary file lives alone in a staging folder of its own beside
// the final file, "<final name>.part<process id>-<number>", under the name
// staged_file_name. The clean-up removes only such a file in such a folder,
// and the folder only once that file is gone from it: a file of the user's that
// merely has a name like this, or anything else put into the folder, stays.
inline constexpr std::string_view temporary_marker = ".part";
inline constexpr std::string_view staged_file_name = "staged-download";

// The process id in a staging folder's name, if it is one.
std::optional<long> temporary_file_owner(std::string_view name);

// The value of the final answer's Content-Length line (in a header block of CR LF
// ended lines), when it has one that is a plain decimal number and the body is not
// sent in chunks.
std::optional<std::uint64_t> announced_length(const std::string& header_block);

// True when the final answer's header block names a Content-Encoding other than
// "identity": its body is not the resource's bytes as they are.
bool has_content_encoding(const std::string& header_block);
