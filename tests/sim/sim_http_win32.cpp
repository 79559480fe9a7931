// The test side's HTTP for Windows programs: requests over WinHTTP, raw bytes
// over Winsock. Only plain HTTP is supported: the HTTPS requests of the
// harness trust one CA file, which WinHTTP cannot be told to do.

// Winsock's headers come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#include <winhttp.h>

#include <chrono>

#include "tests/sim/sim_harness.h"

namespace {

// Carries the tests' requests and reports failures in the returned values: http() puts a Windows
// error code in curl_error, and raw_exchange() returns whatever bytes arrived. A request passes
// from URL parsing through session, connection and request handles to the status, the content type
// and the body. The text is widened to UTF-16 on its way into WinHTTP and narrowed on the way
// back. Handles close in reverse order of opening on every return path, and the one state kept
// between calls is Winsock's start-up.
std::wstring wide(const std::string& text)
{
    // The first call only measures, in UTF-16 units: the two UTF-8 bytes of an accented e need
    // one. Empty text gives 0 and so an empty string.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');  // header values are ASCII
    return out;
}

// Owns one WinHTTP handle, or null after a failed open. Copying is barred because two owners would
// close the same handle twice.
struct Handle {
    HINTERNET value;
    explicit Handle(HINTERNET handle) : value(handle) {}
    ~Handle()
    {
        if (value) ::WinHttpCloseHandle(value);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Header names compare without regard to case, and the colon must follow at once: "Accept" does
// not match "Accept-Language: en". The size test keeps the index of the colon inside the string.
bool has_header(const std::vector<std::string>& headers, const std::string& name)
{
    for (const std::string& header : headers)
        if (header.size() > name.size() && _strnicmp(header.c_str(), name.c_str(), name.size()) == 0 &&
            header[name.size()] == ':')
            return true;
    return false;
}

struct WinsockStarted {
    WinsockStarted()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockStarted() { ::WSACleanup(); }
};

}  // namespace

HttpResult http(const HttpRequest& request)
{
    HttpResult result;
    std::wstring url = wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A nonzero length with a null pointer asks for pointers into url instead of copies. They are
    // not terminated, so the lengths are needed below, and url must stay unchanged while they are
    // used.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    // A request with a resolve entry, an unreadable URL or another scheme ends here, before any
    // connection is opened.
    if (!request.resolve.empty() || !::WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTP) {
        result.curl_error = ERROR_NOT_SUPPORTED;
        return result;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring target = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    // No proxy is used, so the system's proxy settings cannot divert requests meant for the local
    // simulator.
    Handle session(::WinHttpOpen(L"marvoli-test", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.value) {
        result.curl_error = static_cast<int>(::GetLastError());
        return result;
    }
    ::WinHttpSetTimeouts(session.value, 60000, 60000, 60000, 60000);
    Handle connection(::WinHttpConnect(session.value, host.c_str(), parts.nPort, 0));
    // A failed connect leaves this handle null too, so one check below covers both steps.
    Handle exchange(connection.value
                        ? ::WinHttpOpenRequest(connection.value, wide(request.method).c_str(), target.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                        : nullptr);
    if (!exchange.value) {
        result.curl_error = static_cast<int>(::GetLastError());
        return result;
    }
    // As the Linux helpers do: no redirects followed, no cookies kept, and a
    // POST body typed as a form unless the caller says otherwise.
    DWORD off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    ::WinHttpSetOption(exchange.value, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    // Defaults go into a copy and give way to the caller's own headers: a POST given
    // "Content-Type: text/plain" keeps that type.
    std::vector<std::string> headers = request.headers;
    if (!has_header(headers, "Accept")) headers.push_back("Accept: */*");
    if (request.method == "POST" && !has_header(headers, "Content-Type"))
        headers.push_back("Content-Type: application/x-www-form-urlencoded");
    std::string header_block;
    for (const std::string& header : headers) header_block += header + "\r\n";
    const std::wstring header_text = wide(header_block);

    // The whole body goes out with the headers, so the same number serves as the size of this part
    // and as the total.
    const DWORD body_size = static_cast<DWORD>(request.body.size());
    if (!::WinHttpSendRequest(exchange.value, header_text.c_str(), static_cast<DWORD>(header_text.size()),
                              const_cast<char*>(request.body.data()), body_size, body_size, 0) ||
        !::WinHttpReceiveResponse(exchange.value, nullptr)) {
        result.curl_error = static_cast<int>(::GetLastError());
        return result;
    }
    DWORD status = 0, size = sizeof status;
    ::WinHttpQueryHeaders(exchange.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    result.status = static_cast<long>(status);
    wchar_t type[256];
    // The size counts bytes, not characters, and excludes the terminator on success: "text/html"
    // comes back as 18, or 9 characters. A missing header, or one too long for the buffer, leaves
    // content_type as it was.
    size = sizeof type;
    if (::WinHttpQueryHeaders(exchange.value, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, type, &size,
                              WINHTTP_NO_HEADER_INDEX))
        result.content_type = narrow(std::wstring(type, size / sizeof(wchar_t)));
    // A successful read of zero bytes marks the end of the body. A failed read keeps the status
    // and the bytes so far, so callers must look at curl_error even when the status is 200.
    for (;;) {
        char buffer[8192];
        DWORD got = 0;
        if (!::WinHttpReadData(exchange.value, buffer, sizeof buffer, &got)) {
            result.curl_error = static_cast<int>(::GetLastError());
            break;
        }
        if (got == 0) break;
        result.body.append(buffer, got);
    }
    return result;
}

// The host must be a numeric IPv4 address, as no name is looked up. A failed connection gives an
// empty reply.
std::string raw_exchange(const std::string& host, int port, const std::string& bytes)
{
    // Started on the first call and shared by later ones; the cleanup runs at program exit.
    static WinsockStarted winsock;
    SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    std::string reply;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // One send may take only part of the bytes, so the next goes on from where it stopped.
            const int n = ::send(sock, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0) break;  // the peer may refuse and close before reading it all
            sent += static_cast<size_t>(n);
        }
        // Reading follows even a broken-off send, so an early refusal from the peer can still be
        // returned.
        for (;;) {
            WSAPOLLFD poller{sock, POLLRDNORM, 0};
            // The ten seconds apply to each wait, not to the whole exchange. Silence, an error and
            // a closed connection all end the loop alike, with the bytes received so far as the
            // reply.
            if (::WSAPoll(&poller, 1, 10000) <= 0) break;
            char buffer[4096];
            const int got = ::recv(sock, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::closesocket(sock);
    return reply;
}
