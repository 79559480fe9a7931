#include "updater/staged_download.h"

#include "platform/net/download.h"
#include "updater/program_file.h"
#include "updater/update_state.h"

long update_download_deadline_ms = update_download_deadline_default_ms;

// The net layer's download stages, caps, keeps the deadline and replaces; the
// callback object gets its counts through its progress slot. The verifier sees
// the bytes as they arrive, so the file is read only once.
std::int32_t staged_download(const std::string& url, const std::string& target, DownloadStatusCallback& callback,
                             DownloadVerifier& verifier)
{
    const FileDownloadOptions options{
        .progress =
            [&callback](std::uint64_t count, std::uint64_t total) {
                callback.methods->OnProgress(&callback, count, total, bind_status_downloading_data, nullptr);
            },
        .size_cap = update_size_cap,
        .total_timeout_ms = update_download_deadline_ms,
        .on_data = [&verifier](const char* data, std::size_t length) { verifier.observe(data, length); },
        .accept = [&verifier](
                      const ArrivedFile& file) { return verifier.accepts(file) && make_program_executable(file.path); },
        // The user's cancel stops the transfer itself, not only its outcome.
        .keep_going = [] { return !install_latch.is_cancelled(); }};
    return download_to_file(url, target, options);
}

void remove_stale_staged_files(const std::string& directory) { remove_stale_download_files(directory); }

void remove_unfinished_staged_file() { remove_unfinished_download_files(); }
