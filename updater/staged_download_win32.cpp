#include "updater/staged_download.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/process/file_replace.h"
#include "platform/process/process_liveness.h"
#include "platform/urlmon/url_download.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view staged_marker = ".part";

fs::path file_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// The staged file being written now, kept where quick_exit can still find it.
// The updater runs one download at a time.
std::atomic<bool> staged_published{false};
std::string staged_now;

// The process that writes a staged file "<name>.part<pid>-<number>", if the name is one.
std::optional<std::uint32_t> staged_file_owner(std::string_view name)
{
    const std::size_t marker = name.rfind(staged_marker);
    if (marker == std::string_view::npos || marker == 0) return std::nullopt;
    const std::string_view rest = name.substr(marker + staged_marker.size());
    std::uint32_t pid = 0;
    const auto [dash, pid_error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (pid_error != std::errc() || pid == 0 || dash == rest.data() + rest.size() || *dash != '-') return std::nullopt;
    unsigned number = 0;
    const auto [end, number_error] = std::from_chars(dash + 1, rest.data() + rest.size(), number);
    if (number_error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return pid;
}

std::string new_staged_path(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = target + std::string(staged_marker) + std::to_string(current_process_id()) + "-";
    std::error_code error;
    for (;;) {
        std::string path = stem + std::to_string(counter++);
        if (!fs::exists(file_path(path), error)) return path;
    }
}

// Feeds the file to the verifier; its size, or nothing when it could not be read.
std::optional<std::uint64_t> read_through(const std::string& path, DownloadVerifier& verifier)
{
    std::ifstream file(file_path(path), std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    std::uint64_t size = 0;
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto length = static_cast<std::size_t>(file.gcount());
        verifier.observe(buffer.data(), length);
        size += length;
    }
    if (!file.eof()) return std::nullopt;
    return size;
}

}  // namespace

// The platform's download writes the staged file itself and calls the callback
// object through its own table; the file is read once more for the checks,
// since that download shows the caller no bytes.
std::int32_t staged_download(const std::string& url, const std::string& target, DownloadStatusCallback& callback,
                             DownloadVerifier& verifier)
{
    staged_now = new_staged_path(target);
    staged_published.store(true);
    std::int32_t result = url_download_to_file(url, staged_now, &callback);
    if (result == download_ok) {
        // The platform's download gives no announced length to compare: the
        // digest or the signature has to vouch for the file.
        const std::optional<std::uint64_t> size = read_through(staged_now, verifier);
        const bool placed = size && *size <= update_size_cap &&
                            verifier.accepts(ArrivedFile{staged_now, *size, std::nullopt}) &&
                            verifier.program_comes_up(staged_now) && replace_file(staged_now, target);
        if (!placed) result = download_failed;
    }
    std::error_code error;
    fs::remove(file_path(staged_now), error);  // nothing left when it was placed
    staged_published.store(false);
    return result;
}

void remove_stale_staged_files(const std::string& directory)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(file_path(directory), error)) {
        const std::u8string name = entry.path().filename().u8string();
        const std::optional<std::uint32_t> owner =
            staged_file_owner(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
        if (!owner || !entry.is_regular_file(error)) continue;
        const bool ours = *owner == current_process_id();
        if ((ours && !staged_published.load()) || (!ours && !process_is_running(*owner)))
            fs::remove(entry.path(), error);
    }
}

void remove_unfinished_staged_file()
{
    if (!staged_published.load()) return;
    std::error_code error;
    fs::remove(file_path(staged_now), error);
}
