// Downloads on Windows: whole answers into bytes through the scripted request
// object (WinHTTP), files through URLDownloadToFileW with a bind status callback
// that reports progress, keeps the size cap and the deadline (by cancelling the
// bind) and, through IHttpNegotiate, sees the final answer's status and headers.
// Paths are GBK bytes, handed to the W calls as UTF-16.

#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/net/download.h"
#include "platform/net/download_parts.h"
#include "platform/net/http_address.h"
#include "platform/net/http_request_object.h"
#include "platform/net/in_flight_files.h"
#include "platform/net/net_settings.h"

namespace {

constexpr UINT gbk_code_page = 936;

// Converts in two calls: the first only measures, the second fills a string of exactly that size.
// The length is passed explicitly because a string_view need not end in a null. A failed
// measurement gives 0 and so an empty string.
std::wstring wide_path(std::string_view gbk)
{
    if (gbk.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(gbk_code_page, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), length);
    return wide;
}

std::string gbk_path(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int length =
        WideCharToMultiByte(gbk_code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string gbk(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(gbk_code_page, 0, wide.data(), static_cast<int>(wide.size()), gbk.data(), length, nullptr,
                        nullptr);
    return gbk;
}

// The temporary files being written by this process. TemporaryFile adds and removes the entries;
// the two clean-up functions at the end read them, which is why the list lives at file scope and
// not in a download.
InFlightFiles<wchar_t, MAX_PATH * 2> in_flight_files;

// Only a definite answer counts as ended: the id is unknown to the system, or the process handle
// is signalled. Another failure to open it, such as access denied, means the process may be
// running, so its files are kept.
bool process_has_ended(long pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    }
    // A zero wait only polls: a process handle is signalled once the process has exited.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// A new, empty temporary file beside the final one, removed again unless it was
// put in the final file's place.
class TemporaryFile {
public:
    // Tries up to 100 names, moving on only when a name is taken. Another error ends the attempts
    // with path_ empty, which created() reports. For "a.zip" in process 1234 the first name is
    // "a.zip.part1234-0", the next "a.zip.part1234-1".
    explicit TemporaryFile(const std::wstring& final_path)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring path = final_path + wide_path(temporary_marker) +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
            // CREATE_NEW makes the existence test and the creation one step, so two downloads
            // cannot claim the same name.
            HANDLE file =
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            if (file != INVALID_HANDLE_VALUE) {
                // The handle is closed at once because the bind later opens the file by its name;
                // the empty file keeps the name reserved.
                CloseHandle(file);
                path_ = path;
                slot_ = in_flight_files.add(path_);
            }
            return;
        }
    }
    // Runs on every way out of download_to_file, so the failing returns there need no clean-up of
    // their own. The file is deleted before its entry leaves the list, so it stays listed for as
    // long as it exists under this name.
    ~TemporaryFile()
    {
        if (!placed_ && !path_.empty()) {
            DeleteFileW(path_.c_str());
        }
        in_flight_files.remove(slot_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return !path_.empty(); }
    const std::wstring& path() const { return path_; }
    bool put_in_place_of(const std::wstring& final_path)
    {
        // Both names are in the same directory, so this is a rename and not a copy. If it fails,
        // placed_ stays false and the destructor deletes the temporary file.
        placed_ =
            MoveFileExW(path_.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        return placed_;
    }

private:
    std::wstring path_;
    bool placed_ = false;
    int slot_ = -1;
};

// Hands the file's bytes to `on_data` in order; false when it cannot be read.
bool stream_file(const std::wstring& path, const std::function<void(const char*, std::size_t)>& on_data,
                 std::uint64_t& size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Closes the handle on each return below and also when on_data throws. The file must be closed
    // again before it can be renamed.
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, CloseHandle);
    std::vector<char> chunk(64 * 1024);
    size = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr)) {
            return false;
        }
        // A successful read of zero bytes is the end of the file.
        if (count == 0) {
            return true;
        }
        if (on_data) {
            on_data(chunk.data(), count);
        }
        // Counts what is really on disk, whatever the progress notifications said. After a failed
        // read it holds only the part read so far.
        size += count;
    }
}

// The bind's callback: progress on the downloading thread, the cap and the
// deadline (a failed callback cancels the bind), no cache read or written, and
// the final answer's status and header block.
class DownloadCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    DownloadCallback(const FileDownloadOptions& options, std::chrono::steady_clock::time_point deadline)
        : options_(options), deadline_(deadline)
    {
    }

    bool too_large() const { return too_large_; }
    bool timed_out() const { return timed_out_; }
    long status() const { return status_; }
    const std::string& header_block() const { return header_block_; }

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
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG count, ULONG total, ULONG status, LPCWSTR) override
    {
        // The deadline is tested before the status filter, so notifications from name lookup,
        // connecting and redirects can end the bind too, not only those about data.
        if (std::chrono::steady_clock::now() > deadline_) {
            timed_out_ = true;
            return E_ABORT;
        }
        if (status != BINDSTATUS_BEGINDOWNLOADDATA && status != BINDSTATUS_DOWNLOADINGDATA &&
            status != BINDSTATUS_ENDDOWNLOADDATA) {
            return S_OK;
        }
        // A total of 0 means unknown and passes; the running count then keeps the cap. With a cap
        // of 1000, an announced total of 5000 stops the bind before 1000 bytes have arrived.
        if (count > options_.size_cap || total > options_.size_cap) {
            too_large_ = true;
            return E_ABORT;
        }
        // Repeated notifications with the same pair are dropped, so the caller hears only about
        // changes. As both values start at 0, a first report of 0 of 0 is dropped as well.
        if (options_.progress && (count != last_count_ || total != last_total_)) {
            last_count_ = count;
            last_total_ = total;
            options_.progress(count, total);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
    // The flags also keep the bind from showing any dialog. The BINDINFO is left as it came in, so
    // the request stays a plain GET.
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_NO_UI | BINDF_SILENTOPERATION;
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
        status_ = static_cast<long>(status);
        // Clearing first means that only the latest answer's headers remain if more than one is
        // reported. A null header pointer leaves the block empty, and announced_length then finds
        // no length.
        header_block_.clear();
        for (const wchar_t* unit = headers; unit != nullptr && *unit != L'\0'; ++unit) {
            header_block_ += static_cast<char>(*unit);
        }
        if (status < 200 || status >= 300) {
            return E_ABORT;  // only a 2xx answer is downloaded
        }
        return S_OK;
    }

private:
    // A reference, not a copy: the options must outlive the callback. In download_to_file they are
    // the caller's argument and last for the whole call.
    const FileDownloadOptions& options_;
    std::chrono::steady_clock::time_point deadline_;
    std::uint64_t last_count_ = 0, last_total_ = 0;
    bool too_large_ = false;
    bool timed_out_ = false;
    // 0 until OnResponse has run; download_to_file does not treat 0 as a failure by itself.
    long status_ = 0;
    std::string header_block_;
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

std::int32_t download_to_file(std::string_view url, std::string_view path, const DownloadProgress& progress)
{
    FileDownloadOptions options;
    options.progress = progress;
    return download_to_file(url, path, options);
}

std::int32_t download_to_file(std::string_view url, std::string_view path, const FileDownloadOptions& options)
{
    if (http_scheme_length(url) == 0 && !parse_http_url(url)) {
        return download_failed;
    }
    const std::string full_url = http_scheme_length(url) == 0 ? "http://" + std::string(url) : std::string(url);
    const std::wstring target = wide_path(path);
    TemporaryFile temporary(target);
    if (!temporary.created()) {
        return download_failed;
    }
    // Declared after the temporary file and before the callback, so on return the callback goes
    // first, then COM, and the file is deleted last.
    const ComScope com;
    DownloadCallback callback(
        options, std::chrono::steady_clock::now() + std::chrono::milliseconds(net_default_total_timeout_ms));
    const HRESULT result =
        URLDownloadToFileW(nullptr, wide_path(full_url).c_str(), temporary.path().c_str(), 0, &callback);
    // The flags are tested besides the result, so a bind that was told to stop counts as failed
    // whatever code it returned.
    if (FAILED(result) || callback.too_large() || callback.timed_out() ||
        (callback.status() != 0 && (callback.status() < 200 || callback.status() >= 300))) {
        return download_failed;
    }
    std::uint64_t written = 0;
    // The caller's on_data gets its chunks here, in a second pass after the bind has finished. The
    // cap is applied once more to the real size, which covers a body whose progress reports never
    // showed it.
    if (!stream_file(temporary.path(), options.on_data, written) || written > options.size_cap) {
        return download_failed;
    }
    // The file is closed at this point, so accept may open it. A refusal returns before the target
    // has been touched.
    if (options.accept &&
        !options.accept(ArrivedFile{gbk_path(temporary.path()), written, announced_length(callback.header_block())})) {
        return download_failed;
    }
    if (!temporary.put_in_place_of(target)) {
        return download_failed;
    }
    // Reported only after the replacement, so equal values from this call mean the final file is
    // in place.
    if (options.progress) {
        options.progress(written, written);
    }
    return download_ok;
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
        // In a do-while loop, continue jumps to the condition, so skipped entries still advance
        // the search.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::optional<long> owner = temporary_file_owner(gbk_path(found.cFileName));
        if (!owner) {
            continue;
        }
        const std::wstring file = folder + L"\\" + found.cFileName;
        // Files of this process need the list, since its own id always looks alive. Other owners
        // are judged by whether their process still runs.
        const bool stale = *owner == static_cast<long>(GetCurrentProcessId()) ? !in_flight_files.contains(file)
                                                                              : process_has_ended(*owner);
        if (stale) {
            DeleteFileW(file.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void remove_unfinished_download_files()
{
    // A file already renamed can still be listed until its TemporaryFile is destroyed; deleting
    // the old name then just fails and the final file is untouched.
    in_flight_files.remove_all([](const wchar_t* path) { DeleteFileW(path); });
}
