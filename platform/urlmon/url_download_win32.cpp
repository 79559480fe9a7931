#include "platform/urlmon/url_download.h"

#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include "platform/codepage/wide_text_win32.h"

std::int32_t url_download_to_file(std::string_view url, const std::string& path, void* status_callback)
{
    const std::wstring address = wide_text(url, 936);
    // The download also goes through the user's internet cache: an entry left
    // there by an earlier download of the address could stand in for the
    // answer, and a copy of what arrives would stay there after it.
    ::DeleteUrlCacheEntryW(address.c_str());
    // The object is ours and only laid out like the interface: the download
    // calls it through its table and never casts it to anything else.
    const HRESULT result = ::URLDownloadToFileW(nullptr, address.c_str(), wide_path(path).c_str(), 0,
                                                static_cast<IBindStatusCallback*>(status_callback));
    ::DeleteUrlCacheEntryW(address.c_str());
    return result;
}
