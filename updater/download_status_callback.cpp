#include "updater/download_status_callback.h"

#include <cmath>
#include <limits>

#include "updater/update_state.h"
#include "updater/update_window.h"

DownloadStatusCallbackMethods* download_callback_methods = nullptr;

namespace {

HResult MARVOLI_COM_CALL QueryInterface(DownloadStatusCallback*, const InterfaceId*, void** object)
{
    // No interface is handed out, the callback's own included.
    if (object != nullptr) *object = nullptr;
    return e_notimpl;
}

// No count is kept, so releasing never frees the object; whoever created it must keep it alive for
// the whole download.
std::uint32_t MARVOLI_COM_CALL AddRef(DownloadStatusCallback*) { return 0; }
std::uint32_t MARVOLI_COM_CALL Release(DownloadStatusCallback*) { return 0; }
HResult MARVOLI_COM_CALL OnStartBinding(DownloadStatusCallback*, std::uint32_t, void*) { return e_notimpl; }
HResult MARVOLI_COM_CALL GetPriority(DownloadStatusCallback*, std::int32_t*) { return e_notimpl; }
HResult MARVOLI_COM_CALL OnLowResource(DownloadStatusCallback*, std::uint32_t) { return e_notimpl; }

// Every report moves the bar, whatever its status code. The download goes on
// unless the user has cancelled the update.
HResult MARVOLI_COM_CALL OnProgress(DownloadStatusCallback*, BindProgressCount progress, BindProgressCount progress_max,
                                    std::uint32_t, const char16_t*)
{
    if (progress_enabled && progress_target != nullptr) {
        progress_target->set_progress(progress_position(progress, progress_max));
        progress_target->set_received_bytes(progress);
    }
    return update_cancelled.load() ? e_abort : s_ok;
}

HResult MARVOLI_COM_CALL OnStopBinding(DownloadStatusCallback*, HResult, const char16_t*) { return e_notimpl; }
HResult MARVOLI_COM_CALL GetBindInfo(DownloadStatusCallback*, std::uint32_t*, void*) { return e_notimpl; }
HResult MARVOLI_COM_CALL OnDataAvailable(DownloadStatusCallback*, std::uint32_t, std::uint32_t, void*, void*)
{
    return e_notimpl;
}
HResult MARVOLI_COM_CALL OnObjectAvailable(DownloadStatusCallback*, const InterfaceId*, void*) { return e_notimpl; }

}  // namespace

void allocate_download_callback_methods()
{
    // A repeated call keeps the existing table, so callback objects already pointing at it stay
    // valid.
    if (download_callback_methods == nullptr) download_callback_methods = new DownloadStatusCallbackMethods{};
}

void fill_download_callback_methods(DownloadStatusCallbackMethods& table)
{
    // The order must follow the struct's slots. AddRef and Release have the same type, so swapping
    // them would still compile.
    table = {QueryInterface, AddRef,        Release,     OnStartBinding,  GetPriority,      OnLowResource,
             OnProgress,     OnStopBinding, GetBindInfo, OnDataAvailable, OnObjectAvailable};
}

int progress_position(std::uint64_t progress, std::uint64_t progress_max)
{
    // Multiplying as double avoids the wrap a 64-bit product could have with huge counts.
    const double quotient = static_cast<double>(progress) * 1000.0 / static_cast<double>(progress_max);
    // 0 of 0 gives NaN and 5 of 0 infinity; converting either to int would be undefined.
    if (!std::isfinite(quotient)) return 0;
    // Far past the maximum the bar is full all the same; stay within int.
    if (quotient >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    // 1 of 3 gives 333.33 and so 333.
    return static_cast<int>(quotient);  // truncates toward zero
}
