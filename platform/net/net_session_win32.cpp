// The session/connection/request handles over WinInet: InternetOpenA,
// InternetConnectA and HttpOpenRequestA as the handles are opened,
// HttpSendRequestA, InternetQueryDataAvailable/InternetReadFile and
// HttpQueryInfoA when the request is sent, InternetCloseHandle as each closes.
//
// The whole exchange runs in net_send_request, as on the other platforms: the
// body is read there under the request's overall deadline and answer cap, and
// net_read hands it out afterwards. Redirects are followed here hop by hop
// (WinInet's own following is off) so that the rules of redirect_rule.h hold.
//
// WinInet writes its default lines into the request in the order it adds them,
// and the lines added before the send come first. So that the server sees Host,
// then the agent, then the caller's lines in their order, and the body length
// last, Host and User-Agent are added before the caller's lines, and no Accept
// type list is given (that would add an Accept line ahead of them).

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/base/gbk_search.h"
#include "platform/base/percent_encoding.h"
#include "platform/net/ca_file_trust_win32.h"
#include "platform/net/net_session.h"
#include "platform/net/net_session_backend.h"
#include "platform/net/redirect_rule.h"

namespace {

struct InternetHandle {
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET handle) : handle(handle) {}
    InternetHandle(InternetHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    InternetHandle& operator=(InternetHandle&& other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    ~InternetHandle()
    {
        if (handle != nullptr) {
            InternetCloseHandle(handle);
        }
    }
    HINTERNET handle = nullptr;
};

}  // namespace

struct NetSessionState {
    InternetHandle handle;
};
struct NetConnectionState {
    InternetHandle handle;
};
struct NetRequestState {
    // The hops after a redirect to another host open their own connection; the
    // request of the last hop is the one the answer came on. Closed request
    // before connection, last hop first.
    std::vector<InternetHandle> hop_connections;
    std::vector<InternetHandle> hop_requests;
    InternetHandle first_request;
    bool answered = false;
    std::string header_block;
    Bytes body;
    std::size_t read_position = 0;
};

namespace {

// A text option of a request handle; empty when it has none.
std::wstring request_text_option(HINTERNET request, DWORD option)
{
    DWORD size = 0;
    InternetQueryOptionW(request, option, nullptr, &size);
    if (size == 0) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!InternetQueryOptionW(request, option, text.data(), &size)) {
        return {};
    }
    text.resize(wcslen(text.c_str()));
    return text;
}

// Closes a request and removes what WinInet put into the user's internet cache
// for it: the answers of other verbs than GET are stored there, since the flag
// that would stop it also adds a Cache-Control line to the request.
void close_leaving_no_cache_copy(InternetHandle& request)
{
    if (request.handle == nullptr) {
        return;
    }
    const std::wstring url = request_text_option(request.handle, INTERNET_OPTION_URL);
    InternetCloseHandle(std::exchange(request.handle, nullptr));
    if (!url.empty()) {
        DeleteUrlCacheEntryW(url.c_str());
    }
}

}  // namespace

void NetStateRelease::operator()(NetSessionState* state) const { delete state; }
void NetStateRelease::operator()(NetConnectionState* state) const { delete state; }
void NetStateRelease::operator()(NetRequestState* state) const
{
    if (state != nullptr) {
        while (!state->hop_requests.empty()) {
            close_leaving_no_cache_copy(state->hop_requests.back());
            state->hop_requests.pop_back();
            if (!state->hop_connections.empty()) {
                state->hop_connections.pop_back();
            }
        }
        close_leaving_no_cache_copy(state->first_request);
    }
    delete state;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD read_chunk_bytes = 64 * 1024;

HINTERNET connect_to(HINTERNET session, const HttpAddress& address)
{
    return InternetConnectA(session, address.host.c_str(), static_cast<INTERNET_PORT>(address.port), nullptr, nullptr,
                            INTERNET_SERVICE_HTTP, 0, 0);
}

// No cache is read, none written for a GET (for other verbs WinInet would add a
// Cache-Control line to say so; what it keeps of them goes when the request
// closes, close_leaving_no_cache_copy), no cookie store,
// no answer to a challenge of its own, no dialog.
HINTERNET open_request(HINTERNET connection, const std::string& verb, const HttpAddress& address,
                       const std::string& version)
{
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (verb == "GET") {
        flags |= INTERNET_FLAG_NO_CACHE_WRITE;
    }
    if (address.secure) {
        flags |= INTERNET_FLAG_SECURE;
    }
    const std::string target = escape_control_bytes_and_spaces(address.target);
    return HttpOpenRequestA(connection, verb.c_str(), target.c_str(), version.c_str(), nullptr, nullptr, flags, 0);
}

void set_timeout(HINTERNET handle, DWORD option, long milliseconds)
{
    DWORD value = static_cast<DWORD>(std::max(1L, milliseconds));
    InternetSetOptionA(handle, option, &value, sizeof value);
}

bool add_line(HINTERNET request, const std::string& line)
{
    return HttpAddRequestHeadersA(request, line.c_str(), static_cast<DWORD>(line.size()), HTTP_ADDREQ_FLAG_ADD) !=
           FALSE;
}

std::string host_line(const HttpAddress& address)
{
    std::string line = "Host: " + address.host;
    if (address.port != (address.secure ? 443 : 80)) {
        line += ":" + std::to_string(address.port);
    }
    return line;
}

// Host, the agent (unless the caller gives a User-Agent line) and the caller's
// well-formed lines; a Proxy-Authorization line only where an http proxy reads it.
void add_request_lines(HINTERNET request, const RedirectHop& hop, const std::string& agent, bool http_proxy)
{
    add_line(request, host_line(hop.address));
    const bool agent_given = std::any_of(hop.header_lines.begin(), hop.header_lines.end(), [](const std::string& line) {
        return same_header_name(header_line_name(line), "User-Agent");
    });
    if (!agent_given && !agent.empty()) {
        add_line(request, "User-Agent: " + agent);
    }
    for (const std::string& line : hop.header_lines) {
        const std::string name = header_line_name(line);
        if (name.empty() || breaks_header_line(line)) {
            continue;
        }
        if (same_header_name(name, "Proxy-Authorization") && !http_proxy) {
            continue;
        }
        add_line(request, line);
    }
}

std::string query_text(HINTERNET request, DWORD what)
{
    DWORD length = 0;
    HttpQueryInfoA(request, what, nullptr, &length, nullptr);
    if (length == 0) {
        return {};
    }
    std::string text(length, '\0');
    if (!HttpQueryInfoA(request, what, text.data(), &length, nullptr)) {
        return {};
    }
    text.resize(length);
    return text;
}

long query_status(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) {
        return 0;
    }
    return static_cast<long>(status);
}

// Reads the body until its end, the deadline, a transport error or the cap.
void read_body(HINTERNET request, NetRequestState& state, std::size_t cap, Clock::time_point deadline)
{
    std::vector<char> chunk(read_chunk_bytes);
    for (;;) {
        if (Clock::now() >= deadline) {
            return;
        }
        // Waits for data without asking for more than has arrived: a server that
        // drips its bytes cannot hold one read past the deadline.
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0) || available == 0) {
            return;
        }
        DWORD count = 0;
        if (!InternetReadFile(request, chunk.data(), std::min<DWORD>(available, read_chunk_bytes), &count) ||
            count == 0) {
            return;
        }
        if (state.body.size() + count > cap) {
            Bytes().swap(state.body);
            return;
        }
        state.body.insert(state.body.end(), chunk.data(), chunk.data() + count);
    }
}

long milliseconds_left(Clock::time_point deadline)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

bool net_backend_open_session(NetSession& session)
{
    const std::string clean_agent = without_control_bytes(session.agent);
    HINTERNET handle =
        session.access == net_access_proxy
            ? InternetOpenA(clean_agent.c_str(), INTERNET_OPEN_TYPE_PROXY, session.proxy.c_str(), nullptr, 0)
            : InternetOpenA(clean_agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (handle == nullptr) {
        return false;
    }
    session.state.reset(new NetSessionState{InternetHandle(handle)});
    return true;
}

bool net_backend_connect(NetConnection& connection)
{
    const NetSession& session = *connection.session;
    HINTERNET handle = session.state ? connect_to(session.state->handle.handle, connection.address) : nullptr;
    if (handle == nullptr) {
        return false;
    }
    connection.state.reset(new NetConnectionState{InternetHandle(handle)});
    return true;
}

bool net_backend_open_request(NetRequest& request)
{
    const NetConnection& connection = *request.connection;
    HINTERNET handle = connection.state ? open_request(connection.state->handle.handle, request.verb,
                                                       connection.address, request.version)
                                        : nullptr;
    if (handle == nullptr) {
        return false;
    }
    request.state.reset(new NetRequestState);
    request.state->first_request = InternetHandle(handle);
    return true;
}

bool net_send_request(NetRequest& request, std::string_view header_text, const Bytes* body)
{
    NetRequestState& state = *request.state;
    const NetConnection& connection = *request.connection;
    const NetSession& session = *connection.session;
    state.answered = false;
    state.header_block.clear();
    state.body.clear();
    state.read_position = 0;
    if (!is_resolvable_host(connection.address.host)) {
        return false;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.total_timeout_ms);
    const std::string agent = without_control_bytes(session.agent);
    // The proxy the session names for http (https tunnels through it); WinInet picks
    // the entry for the scheme itself.
    const bool http_proxy = session.access == net_access_proxy && !starts_with_text(session.proxy, "SOCKS", true);
    RedirectHop hop{connection.address, request.verb, body, header_lines(header_text), true};
    HINTERNET hop_request = state.first_request.handle;
    for (long hops = 0;; ++hops) {
        // HEAD carries no body; WinInet still writes a zero length for any verb but GET.
        const Bytes* hop_body = hop.verb == "HEAD" ? nullptr : hop.body;
        const long left = milliseconds_left(deadline);
        if (left <= 0) {
            return false;
        }
        set_timeout(hop_request, INTERNET_OPTION_CONNECT_TIMEOUT, std::min(left, net_connect_timeout_ms));
        set_timeout(hop_request, INTERNET_OPTION_SEND_TIMEOUT, std::min(left, net_stall_timeout_ms));
        set_timeout(hop_request, INTERNET_OPTION_RECEIVE_TIMEOUT, std::min(left, net_stall_timeout_ms));
        add_request_lines(hop_request, hop, agent, http_proxy);
        void* data = hop_body != nullptr && !hop_body->empty() ? const_cast<std::uint8_t*>(hop_body->data()) : nullptr;
        const DWORD size = hop_body != nullptr ? static_cast<DWORD>(hop_body->size()) : 0;
        if (hop.address.secure) {
            wininet_allow_unknown_root(hop_request, hop.address.host);
        }
        if (!HttpSendRequestA(hop_request, nullptr, 0, data, size)) {
            return false;
        }
        // With a CA file set, nothing of an answer counts before its server's chain checked out.
        if (hop.address.secure && !wininet_server_trusted(hop_request, hop.address.host)) {
            return false;
        }
        const long status = query_status(hop_request);
        const std::string location = query_text(hop_request, HTTP_QUERY_LOCATION);
        if (request.follow_redirects && is_followed_redirect(status) && !location.empty() && hops < net_max_redirects) {
            if (!follow_redirect(hop, status, absolute_location(hop.address, location), connection.address)) {
                return false;
            }
            if (!is_resolvable_host(hop.address.host)) {
                return false;
            }
            HINTERNET hop_connection = connect_to(session.state->handle.handle, hop.address);
            if (hop_connection == nullptr) {
                return false;
            }
            state.hop_connections.emplace_back(hop_connection);
            hop_request = open_request(hop_connection, hop.verb, hop.address, request.version);
            if (hop_request == nullptr) {
                return false;
            }
            state.hop_requests.emplace_back(hop_request);
            continue;
        }
        std::string block = query_text(hop_request, HTTP_QUERY_RAW_HEADERS_CRLF);
        // WinInet ends the block with the blank line that closed it; that is no part of it here.
        if (block.ends_with("\r\n\r\n")) {
            block.resize(block.size() - 2);
        }
        state.header_block = std::move(block);
        state.answered = true;
        read_body(hop_request, state, request.body_cap, deadline);
        return true;
    }
}

std::size_t net_read(NetRequest& request, std::uint8_t* buffer, std::size_t capacity)
{
    if (!request.state || !request.state->answered) {
        return 0;
    }
    NetRequestState& state = *request.state;
    if (state.read_position >= state.body.size()) {
        return 0;
    }
    const std::size_t count = std::min(capacity, state.body.size() - state.read_position);
    std::memcpy(buffer, state.body.data() + state.read_position, count);
    state.read_position += count;
    return count;
}

const std::string* net_backend_header_block(const NetRequest& request)
{
    return request.state && request.state->answered ? &request.state->header_block : nullptr;
}
