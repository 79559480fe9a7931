#pragma once
// DownloadStatusCallback: the object the download reports its progress to. It
// is a single word, the address of a table of eleven methods in the slot order
// and binary form of the platform's bind-status callback interface
// (bind_status_abi.h), so the platform's download can call it directly. It has no data of its own
// and counts no references; its methods ignore the object and only OnProgress
// does anything: it moves the progress bar that the download state names.

#include <cstdint>

#include "platform/urlmon/bind_status_abi.h"

using HResult = std::int32_t;
inline constexpr HResult s_ok = 0;
inline constexpr HResult e_notimpl = static_cast<HResult>(0x80004001);
inline constexpr HResult e_abort = static_cast<HResult>(0x80004004);  // ends the download

// The status code the download passes with every progress report: data is arriving.
inline constexpr std::uint32_t bind_status_downloading_data = 5;

struct InterfaceId {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

struct DownloadStatusCallback;

struct DownloadStatusCallbackMethods {
    HResult(MARVOLI_COM_CALL* QueryInterface)(DownloadStatusCallback* self, const InterfaceId* id, void** object);
    std::uint32_t(MARVOLI_COM_CALL* AddRef)(DownloadStatusCallback* self);
    std::uint32_t(MARVOLI_COM_CALL* Release)(DownloadStatusCallback* self);
    HResult(MARVOLI_COM_CALL* OnStartBinding)(DownloadStatusCallback* self, std::uint32_t reserved, void* binding);
    HResult(MARVOLI_COM_CALL* GetPriority)(DownloadStatusCallback* self, std::int32_t* priority);
    HResult(MARVOLI_COM_CALL* OnLowResource)(DownloadStatusCallback* self, std::uint32_t reserved);
    HResult(MARVOLI_COM_CALL* OnProgress)(DownloadStatusCallback* self, BindProgressCount progress,
                                          BindProgressCount progress_max, std::uint32_t status_code,
                                          const char16_t* status_text);
    HResult(MARVOLI_COM_CALL* OnStopBinding)(DownloadStatusCallback* self, HResult result, const char16_t* error);
    HResult(MARVOLI_COM_CALL* GetBindInfo)(DownloadStatusCallback* self, std::uint32_t* bind_flags, void* bind_info);
    HResult(MARVOLI_COM_CALL* OnDataAvailable)(DownloadStatusCallback* self, std::uint32_t flags, std::uint32_t size,
                                               void* format, void* medium);
    HResult(MARVOLI_COM_CALL* OnObjectAvailable)(DownloadStatusCallback* self, const InterfaceId* id, void* object);
};
static_assert(sizeof(DownloadStatusCallbackMethods) == 11 * sizeof(void*), "eleven slots, nothing else");

struct DownloadStatusCallback {
    const DownloadStatusCallbackMethods* methods;
};

// The method table: allocated zero-filled once at start-up, before the window
// is built, and kept until the program ends.
extern DownloadStatusCallbackMethods* download_callback_methods;
void allocate_download_callback_methods();
// Writes the eleven methods into the table (done at every download).
void fill_download_callback_methods(DownloadStatusCallbackMethods& table);

// The bar position for `progress` of `progress_max`: the quotient times 1000,
// truncated toward zero; 0 when the maximum is 0. Counts above the maximum give
// positions above 1000 (the bar shows them as full).
int progress_position(std::uint64_t progress, std::uint64_t progress_max);
