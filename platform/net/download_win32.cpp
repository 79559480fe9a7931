// Downloads on Windows: whole answers into bytes through the scripted request
// object (WinHTTP), files through URLDownloadToFileW with a bind status callback
// that reports progress, keeps the size cap, the deadline and the bound on
// redirects (by cancelling the bind), sees the final answer's status and
// headers (IHttpNegotiate, or the binding's IWinInetHttpInfo) and hands the
// body's bytes on from the platform's cache file as they arrive. (Wine's
// urlmon reads on after a cancel for as long as data keeps coming at once; the
// download fails all the same, only later.)
// Addresses are GBK texts and paths UTF-8, handed to the W calls as UTF-16.

#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/wide_text_win32.h"
#include "platform/net/download.h"
#include "platform/net/download_parts.h"
#include "platform/net/http_address.h"
#include "platform/net/http_request_object.h"
#include "platform/net/in_flight_files.h"
#include "platform/net/net_settings.h"
#include "platform/process/file_replace.h"
#include "platform/process/process_liveness.h"

namespace {

constexpr UINT gbk_code_page = 936;

// The temporary files being written by this process. TemporaryFile adds and removes the entries;
// the two clean-up functions at the end read them, which is why the list lives at file scope and
// not in a download.
InFlightFiles<wchar_t, MAX_PATH * 2> in_flight_files;

// A new, empty temporary file in a new staging folder beside the final one;
// file and folder are removed again unless the file was put in the final
// file's place, and then the emptied folder goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& final_path)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring folder = final_path + wide_path(staging_folder_suffix(current_process_id(), counter++));
            if (!CreateDirectoryW(folder.c_str(), nullptr)) {
                if (GetLastError() == ERROR_ALREADY_EXISTS) {
                    continue;
                }
                return;
            }
            folder_ = folder;
            folder_slot_ = in_flight_files.add(folder_);
            const std::wstring path = folder + L"\\" + wide_path(staged_file_name);
            HANDLE file =
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                path_ = path;
                slot_ = in_flight_files.add(path_);
            }
            return;
        }
    }
    ~TemporaryFile()
    {
        if (!placed_ && !path_.empty()) {
            DeleteFileW(path_.c_str());
        }
        in_flight_files.remove(slot_);
        if (!folder_.empty()) {
            RemoveDirectoryW(folder_.c_str());
        }
        in_flight_files.remove(folder_slot_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return !path_.empty(); }
    const std::wstring& path() const { return path_; }
    // Waits a while for a target that a running program holds open.
    bool put_in_place_of(const std::wstring& final_path)
    {
        placed_ = replace_file(utf8_path(path_), utf8_path(final_path));
        return placed_;
    }

private:
    std::wstring folder_;
    std::wstring path_;
    bool placed_ = false;
    int slot_ = -1;
    int folder_slot_ = -1;
};

// Hands the bytes of the file at `path` from `offset` on to `on_data`, in
// order; the count handed, or nothing when it cannot be read.
std::optional<std::uint64_t> stream_file_from(const std::wstring& path, std::uint64_t offset,
                                              const std::function<void(const char*, std::size_t)>& on_data)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, CloseHandle);
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return std::nullopt;
    }
    std::vector<char> chunk(64 * 1024);
    std::uint64_t handed = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr)) {
            return std::nullopt;
        }
        if (count == 0) {
            return handed;
        }
        if (on_data) {
            on_data(chunk.data(), count);
        }
        handed += count;
    }
}

// The bytes of the platform's cache file, handed on as the download writes
// them, so that a digest is taken while the data arrives and the file is not
// read a second time once it is whole.
class CacheFileFollower {
public:
    explicit CacheFileFollower(const std::function<void(const char*, std::size_t)>& on_data) : on_data_(on_data) {}
    ~CacheFileFollower()
    {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
        }
    }
    CacheFileFollower(const CacheFileFollower&) = delete;
    CacheFileFollower& operator=(const CacheFileFollower&) = delete;

    void follow(const wchar_t* path)
    {
        if (path == nullptr || file_ != INVALID_HANDLE_VALUE) {
            return;
        }
        file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Hands on what the cache file holds, up to `count` bytes of the body.
    void catch_up(std::uint64_t count)
    {
        while (file_ != INVALID_HANDLE_VALUE && handed_ < count) {
            const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>(count - handed_, chunk_.size()));
            DWORD got = 0;
            if (!ReadFile(file_, chunk_.data(), wanted, &got, nullptr) || got == 0) {
                return;
            }
            if (on_data_) {
                on_data_(chunk_.data(), got);
            }
            handed_ += got;
        }
    }
    std::uint64_t handed() const { return handed_; }
    // Lets the file go, so that deleting the cache entry can delete it too.
    void close()
    {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    const std::function<void(const char*, std::size_t)>& on_data_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::uint64_t handed_ = 0;
    std::vector<char> chunk_ = std::vector<char>(64 * 1024);
};

// The bind's callback: progress on the downloading thread, the cap, the
// deadline and the bound on redirects (a failed callback cancels the bind), no
// cache read or written, and the final answer's status, header block and
// announced length.
class DownloadCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    DownloadCallback(const FileDownloadOptions& options, CacheFileFollower& cache_file)
        : options_(options),
          cache_file_(cache_file),
          deadline_(options.total_timeout_ms > 0
                        ? std::chrono::steady_clock::now() + std::chrono::milliseconds(options.total_timeout_ms)
                        : std::chrono::steady_clock::time_point::max())
    {
    }

    bool too_large() const { return too_large_; }
    bool timed_out() const { return timed_out_.load(); }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    bool stopped() const { return stopped_.load(); }
    bool has_stop_condition() const
    {
        return deadline_ != std::chrono::steady_clock::time_point::max() || options_.keep_going;
    }
    // Whether the caller wants the download to go on (options' keep_going).
    bool caller_keeps_going() const { return !options_.keep_going || options_.keep_going(); }

    // Cancels the bind once the deadline has passed (`timed_out`) or the caller
    // stopped it; called from another thread while the transfer is silent and
    // no notification comes to check it.
    void cancel_from_watch(bool timed_out)
    {
        IBinding* binding = nullptr;
        {
            std::lock_guard lock(binding_mutex_);
            (timed_out ? timed_out_ : stopped_).store(true);
            binding = binding_;
            if (binding != nullptr) {
                binding->AddRef();
            }
        }
        // Outside the lock: the cancel may call back into this object.
        if (binding != nullptr) {
            binding->Abort();
            binding->Release();
        }
    }
    bool too_many_redirects() const { return too_many_redirects_; }
    long status() const { return status_; }
    const std::string& header_block() const { return header_block_; }
    // The length the transfer announced: the final answer's Content-Length, or
    // where its header block was not seen, the total the progress reports gave.
    std::optional<std::uint64_t> announced_length() const
    {
        if (!header_block_.empty()) {
            return ::announced_length(header_block_);
        }
        return last_total_ > 0 ? std::optional<std::uint64_t>(last_total_) : std::nullopt;
    }

    // IUnknown: the object lives on the caller's stack for the whole bind.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        // The object has two COM bases, each with its own IUnknown part, so every pointer must be
        // cast to the base asked for. IUnknown is always answered through the same base, because
        // COM compares that pointer to identify an object.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IBindStatusCallback)) {
            *object = static_cast<IBindStatusCallback*>(this);
        } else if (IsEqualIID(id, IID_IHttpNegotiate)) {
            *object = static_cast<IHttpNegotiate*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The counts are constants because the references do not control the lifetime: no Release may
    // delete an object on the stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IBindStatusCallback
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override
    {
        std::lock_guard lock(binding_mutex_);
        binding_ = binding;
        binding_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG count, ULONG total, ULONG status, LPCWSTR text) override
    {
        if (timed_out_.load() || std::chrono::steady_clock::now() >= deadline_) {
            timed_out_.store(true);
            return E_ABORT;
        }
        if (stopped_.load() || (options_.keep_going && !options_.keep_going())) {
            stopped_.store(true);
            return E_ABORT;
        }
        // Each hop of a redirect chain is a request of its own.
        if (status == BINDSTATUS_SENDINGREQUEST || status == BINDSTATUS_REDIRECTING) {
            if (status == BINDSTATUS_SENDINGREQUEST ? ++requests_ > net_max_redirects + 1
                                                    : ++redirects_ > net_max_redirects) {
                too_many_redirects_ = true;
                return E_ABORT;
            }
            return S_OK;
        }
        if (status == BINDSTATUS_CACHEFILENAMEAVAILABLE) {
            cache_file_.follow(text);
        }
        if (status != BINDSTATUS_BEGINDOWNLOADDATA && status != BINDSTATUS_DOWNLOADINGDATA &&
            status != BINDSTATUS_ENDDOWNLOADDATA) {
            return S_OK;
        }
        if (status == BINDSTATUS_BEGINDOWNLOADDATA && !read_answer_of_binding()) {
            return E_ABORT;
        }
        if (count > options_.size_cap || total > options_.size_cap) {
            too_large_ = true;
            return E_ABORT;
        }
        cache_file_.catch_up(count);
        if (count != last_count_ || total != last_total_) {
            last_count_ = count;
            last_total_ = total;
            if (options_.progress) {
                options_.progress(count, total);
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override
    {
        std::lock_guard lock(binding_mutex_);
        if (binding_ != nullptr) {
            binding_->Release();
        }
        binding_ = nullptr;
        return S_OK;
    }
    // Nothing from the cache, nothing into it, no dialog.
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_PRAGMA_NO_CACHE | BINDF_RESYNCHRONIZE |
                 BINDF_NO_UI | BINDF_SILENTOPERATION;
        (void)info;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // IHttpNegotiate
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override
    {
        *additional = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR headers, LPCWSTR, LPWSTR* additional) override
    {
        if (additional != nullptr) {
            *additional = nullptr;
        }
        take_answer(static_cast<long>(status), headers);
        // Only a 200 answer, as sent and within the cap, is downloaded.
        return answer_is_wanted() ? S_OK : E_ABORT;
    }

private:
    void take_answer(long status, const wchar_t* headers)
    {
        status_ = status;
        header_block_.clear();
        for (const wchar_t* unit = headers; unit != nullptr && *unit != L'\0'; ++unit) {
            header_block_ += static_cast<char>(*unit);
        }
    }

    // The final answer's status and header block, asked of the binding when no
    // OnResponse brought them; false when the answer is not one to download.
    bool read_answer_of_binding()
    {
        if (status_ == 0 && binding_ != nullptr) {
            IWinInetHttpInfo* info = nullptr;
            if (SUCCEEDED(binding_->QueryInterface(IID_IWinInetHttpInfo, reinterpret_cast<void**>(&info))) &&
                info != nullptr) {
                DWORD status = 0;
                DWORD size = sizeof status;
                if (info->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr,
                                    nullptr) == S_OK) {
                    std::string headers(64 * 1024, '\0');
                    DWORD length = static_cast<DWORD>(headers.size());
                    if (info->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &length, nullptr, nullptr) ==
                        S_OK) {
                        headers.resize(std::min<std::size_t>(length, headers.size()));
                        // Some versions of the platform answer in UTF-16: the header block is ASCII.
                        if (headers.size() >= 2 && headers[1] == '\0') {
                            std::string narrow;
                            for (std::size_t at = 0; at < headers.size(); at += 2) narrow += headers[at];
                            headers = narrow;
                        }
                        headers.resize(std::strlen(headers.c_str()));
                    } else {
                        headers.clear();
                    }
                    status_ = static_cast<long>(status);
                    header_block_ = headers;
                }
                info->Release();
            }
        }
        return answer_is_wanted();
    }

    bool answer_is_wanted()
    {
        const std::optional<std::uint64_t> length = ::announced_length(header_block_);
        too_large_ = too_large_ || (length && *length > options_.size_cap);
        return status_ == 200 && !has_content_encoding(header_block_) && !too_large_;
    }

    const FileDownloadOptions& options_;
    CacheFileFollower& cache_file_;
    std::chrono::steady_clock::time_point deadline_;
    std::mutex binding_mutex_;  // over binding_ as the deadline watch reads it
    IBinding* binding_ = nullptr;
    std::uint64_t last_count_ = 0, last_total_ = 0;
    long requests_ = 0, redirects_ = 0;
    bool too_large_ = false;
    std::atomic<bool> timed_out_{false};
    std::atomic<bool> stopped_{false};
    bool too_many_redirects_ = false;
    // 0 until OnResponse has run; download_to_file does not treat 0 as a failure by itself.
    long status_ = 0;
    std::string header_block_;
};

// Cancels the bind when its deadline passes or the caller stops it, from a
// thread of its own: a server that has gone silent sends no notification that
// could check either. The caller's wish is looked at every fifth of a second.
class BindWatch {
public:
    explicit BindWatch(DownloadCallback& callback)
    {
        if (!callback.has_stop_condition()) {
            return;
        }
        thread_ = std::thread([this, &callback] {
            constexpr auto stop_check_interval = std::chrono::milliseconds(200);
            std::unique_lock lock(mutex_);
            while (!ended_) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= callback.deadline()) {
                    callback.cancel_from_watch(true);
                    return;
                }
                if (!callback.caller_keeps_going()) {
                    callback.cancel_from_watch(false);
                    return;
                }
                const auto next =
                    callback.deadline() - now < stop_check_interval ? callback.deadline() : now + stop_check_interval;
                ended_changed_.wait_until(lock, next, [this] { return ended_; });
            }
        });
    }
    ~BindWatch()
    {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ended_changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    BindWatch(const BindWatch&) = delete;
    BindWatch& operator=(const BindWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::thread thread_;
};

// COM on this thread for the bind, unless the thread already has it.
class ComScope {
public:
    // Initializing again in the same mode also succeeds and must be balanced, so it counts as
    // started. If the thread already uses the other threading mode the call fails, the existing
    // COM is used and nothing is undone.
    ComScope() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope()
    {
        if (started_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool started_;
};

}  // namespace

Bytes download_bytes(std::string_view url, std::size_t max_bytes)
{
    std::optional<HttpAddress> address = parse_http_url(url);
    std::unique_ptr<HttpRequestObject> object = HttpRequestObject::create();
    if (!address || !object) {
        return {};
    }
    const std::string full_url = (address->secure ? "https://" : "http://") + address->host + ":" +
                                 std::to_string(address->port) + address->target;
    object->set_answer_cap(max_bytes);
    object->set_total_timeout(net_default_total_timeout_ms);
    if (!object->open("GET", full_url) || !object->send(Bytes{}) || object->status() < 200 || object->status() >= 300) {
        return {};
    }
    return object->response_body();
}

std::int32_t download_to_file(std::string_view url, std::string_view path, const FileDownloadOptions& options)
{
    if (http_scheme_length(url) == 0 && !parse_http_url(url)) {
        return download_failed;
    }
    const std::string full_url = http_scheme_length(url) == 0 ? "http://" + std::string(url) : std::string(url);
    const std::wstring wide_url = wide_text(full_url, gbk_code_page);
    const std::wstring target = wide_path(path);
    TemporaryFile temporary(target);
    if (!temporary.created()) {
        return download_failed;
    }
    const ComScope com;
    CacheFileFollower cache_file(options.on_data);
    DownloadCallback callback(options, cache_file);
    // The download runs through the platform's cache whatever the bind asks
    // for: an entry from before must not stand in for the answer, and neither
    // the entry nor its file may stay once the download has ended.
    DeleteUrlCacheEntryW(wide_url.c_str());
    HRESULT result = S_OK;
    {
        const BindWatch watch(callback);
        result = URLDownloadToFileW(nullptr, wide_url.c_str(), temporary.path().c_str(), 0, &callback);
    }
    cache_file.close();
    DeleteUrlCacheEntryW(wide_url.c_str());
    if (callback.timed_out()) {
        return download_timed_out;
    }
    if (callback.stopped()) {
        return download_stopped;
    }
    if (FAILED(result) || callback.too_large() || callback.too_many_redirects() || callback.status() != 200 ||
        has_content_encoding(callback.header_block())) {
        return download_failed;
    }
    // Whatever of the body the cache file did not show while it arrived is
    // read from the staged copy now.
    const std::optional<std::uint64_t> rest = stream_file_from(temporary.path(), cache_file.handed(), options.on_data);
    if (!rest) {
        return download_failed;
    }
    // The bytes seen must be the staged file's, all of them.
    const std::uint64_t written = cache_file.handed() + *rest;
    WIN32_FILE_ATTRIBUTE_DATA staged{};
    if (!GetFileAttributesExW(temporary.path().c_str(), GetFileExInfoStandard, &staged) ||
        ((static_cast<std::uint64_t>(staged.nFileSizeHigh) << 32) | staged.nFileSizeLow) != written ||
        written > options.size_cap) {
        return download_failed;
    }
    return finish_download(options, ArrivedFile{utf8_path(temporary.path()), written, callback.announced_length()},
                           [&] { return temporary.put_in_place_of(target); });
}

void remove_stale_download_files(std::string_view directory)
{
    const std::wstring folder = wide_path(directory);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // A staging folder is a real folder, never a link to one elsewhere.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        const std::optional<long> owner = temporary_file_owner(utf8_path(found.cFileName));
        if (!owner) {
            continue;
        }
        const std::wstring staging = folder + L"\\" + found.cFileName;
        const bool stale = staging_left_behind(*owner, in_flight_files.contains(staging));
        const std::wstring staged = staging + L"\\" + wide_path(staged_file_name);
        const DWORD attributes = GetFileAttributesW(staged.c_str());
        if (stale && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            DeleteFileW(staged.c_str())) {
            RemoveDirectoryW(staging.c_str());  // stays when anything else is in it
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void remove_unfinished_download_files()
{
    // Files first, then their emptied folders, whatever slots they were given.
    in_flight_files.remove_all([](const wchar_t* path) { DeleteFileW(path); });
    in_flight_files.remove_all([](const wchar_t* path) { RemoveDirectoryW(path); });
}
