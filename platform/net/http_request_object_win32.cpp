// The scripted request object over the WinHTTP C API: a session handle per object
// (WinHTTP keeps the object's cookies in it), and for each exchange
// WinHttpConnect, WinHttpOpenRequest, WinHttpAddRequestHeaders,
// WinHttpSendRequest, WinHttpReceiveResponse, then WinHttpQueryDataAvailable and
// WinHttpReadData until the body ends, and WinHttpQueryHeaders for the status and
// the header block.
//
// The C API rather than the scripting object built on it: the object reads the
// whole answer inside its Send, so neither the overall deadline nor the answer
// cap could stop a server that drips or floods its body; with the C API the body
// is read step by step under both bounds. Both put the same bytes on the wire.
//
// Redirects are followed here (WinHTTP's own following is off) so that the rules
// of redirect_rule.h hold and the hops count against the same bound.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/base/base64.h"
#include "platform/base/percent_encoding.h"
#include "platform/net/ca_file_trust_win32.h"
#include "platform/net/http_request_object.h"
#include "platform/net/proxy_setting.h"
#include "platform/net/redirect_rule.h"

namespace {

struct WinHttpHandle {
    WinHttpHandle() = default;
    explicit WinHttpHandle(HINTERNET handle) : handle(handle) {}
    WinHttpHandle(WinHttpHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    WinHttpHandle& operator=(WinHttpHandle&& other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    ~WinHttpHandle()
    {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
    HINTERNET handle = nullptr;
};

}  // namespace

struct HttpTransportState {
    std::map<std::string, WinHttpHandle> sessions;  // by the way out (see session_for)
};

void HttpTransportRelease::operator()(HttpTransportState* state) const { delete state; }

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD read_chunk_bytes = 64 * 1024;

// WinHTTP takes UTF-16 text and writes the request line and the header lines
// back as single bytes; widening each byte to the code unit of the same value
// keeps the caller's bytes as they are.
std::wstring widened(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    for (char byte : bytes) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    }
    return wide;
}

std::string narrowed(std::wstring_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size());
    for (wchar_t unit : wide) {
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

// WinHTTP writes a request target's code units above 0x7F as percent-encoded
// UTF-8, which would turn a GBK byte into two other bytes; encoding them here
// sends "%D6%D0", which the server reads back as the caller's own bytes.
std::string with_high_bytes_encoded(std::string_view target)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char byte : target) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += digits[value >> 4];
            encoded += digits[value & 0x0F];
        }
    }
    return encoded;
}

long milliseconds_left(Clock::time_point deadline)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

std::wstring query_header_text(HINTERNET request, DWORD what)
{
    DWORD length = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &length,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) {
        return {};
    }
    std::wstring text(length / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &length,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    text.resize(length / sizeof(wchar_t));
    return text;
}

long query_number(HINTERNET request, DWORD what)
{
    DWORD value = 0;
    DWORD length = sizeof value;
    if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &length,
                             WINHTTP_NO_HEADER_INDEX)) {
        return -1;
    }
    return static_cast<long>(value);
}

struct HopAnswer {
    bool complete = false;
    long status = 0;
    std::string header_block;  // status line and header lines, each CR LF ended
    std::string location;
    Bytes body;
};

// The exchange's settings that every hop keeps.
struct ExchangeSettings {
    RequestTimeouts phases;
    Clock::time_point deadline;
    std::size_t body_cap = net_body_cap;
    int proxy_setting = request_proxy_default;
    std::string proxy_text;
    bool follow_redirects = true;
    const std::optional<Credentials>* server_credentials = nullptr;
    const std::optional<Credentials>* proxy_credentials = nullptr;
};

// The proxy of one hop: the object's proxy text picks the entry for the hop's scheme.
ProxySetting hop_proxy(const ExchangeSettings& settings, const HttpAddress& address)
{
    ProxySetting proxy;
    if (settings.proxy_setting == request_proxy_named && !settings.proxy_text.empty()) {
        proxy = proxy_for_scheme(settings.proxy_text, address.secure);
    } else if (settings.proxy_setting == request_proxy_default) {
        proxy.kind = ProxySetting::Kind::environment;
    }
    return proxy;
}

// WinHTTP takes a connection's proxy from its session, fixed when the session
// opens (Wine ignores a proxy set later), so the object keeps a session for each
// way out it has used; the cookies of each live in its session.
HINTERNET session_for(HttpTransportState& transport, const ProxySetting& proxy)
{
    if (proxy.kind == ProxySetting::Kind::socks4 || proxy.kind == ProxySetting::Kind::socks5) {
        return nullptr;  // WinHTTP has no SOCKS client
    }
    const std::string key = proxy.kind == ProxySetting::Kind::http          ? "http=" + proxy.address
                            : proxy.kind == ProxySetting::Kind::environment ? std::string("default")
                                                                            : std::string("direct");
    auto found = transport.sessions.find(key);
    if (found != transport.sessions.end()) {
        return found->second.handle;
    }
    // No agent of the session's own: the caller's User-Agent line is the only one.
    HINTERNET session = nullptr;
    if (proxy.kind == ProxySetting::Kind::http) {
        session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, widened(proxy.address).c_str(),
                              WINHTTP_NO_PROXY_BYPASS, 0);
    } else {
        session = WinHttpOpen(nullptr,
                              proxy.kind == ProxySetting::Kind::environment ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY
                                                                            : WINHTTP_ACCESS_TYPE_NO_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session == nullptr) {
        return nullptr;
    }
    transport.sessions.emplace(key, WinHttpHandle(session));
    return session;
}

void set_hop_timeouts(HINTERNET request, const ExchangeSettings& settings)
{
    const long left = std::max(1L, milliseconds_left(settings.deadline));
    const RequestTimeouts& phases = settings.phases;
    // WinHTTP reads a resolve time-out of 0 as none: without a limit of its own,
    // resolving shares the connect limit.
    const long resolve = phases.resolve_ms > 0 ? phases.resolve_ms : phases.connect_ms;
    WinHttpSetTimeouts(
        request, static_cast<int>(std::min(left, resolve)), static_cast<int>(std::min(left, phases.connect_ms)),
        static_cast<int>(std::min(left, phases.send_ms)), static_cast<int>(std::min(left, phases.receive_ms)));
}

// The caller's lines that may go out: well-formed, and a Proxy-Authorization line
// only where an http proxy reads it. Proxy credentials without such a line go out
// as a Basic one.
void add_hop_lines(HINTERNET request, const RedirectHop& hop, const ProxySetting& proxy,
                   const std::optional<Credentials>& proxy_credentials)
{
    std::vector<std::string> lines = hop.header_lines;
    const bool answered_by_line = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return same_header_name(header_line_name(line), "Proxy-Authorization");
    });
    if (proxy.kind == ProxySetting::Kind::http && proxy_credentials && !answered_by_line) {
        lines.push_back("Proxy-Authorization: Basic " +
                        base64_encode(bytes_of(proxy_credentials->user + ":" + proxy_credentials->password)));
    }
    // WinHTTP writes the lines in the order they were added, its own Host line at
    // the send: added here first, Host leads as on every other transport.
    std::string host = "Host: " + hop.address.host;
    if (hop.address.port != (hop.address.secure ? 443 : 80)) {
        host += ":" + std::to_string(hop.address.port);
    }
    lines.insert(lines.begin(), host);
    for (const std::string& line : lines) {
        const std::string name = header_line_name(line);
        if (name.empty() || breaks_header_line(line)) {
            continue;
        }
        if (same_header_name(name, "Proxy-Authorization") && proxy.kind != ProxySetting::Kind::http) {
            continue;
        }
        const std::wstring wide = widened(line);
        WinHttpAddRequestHeaders(request, wide.c_str(), static_cast<DWORD>(wide.size()), WINHTTP_ADDREQ_FLAG_ADD);
    }
}

bool read_hop_body(HINTERNET request, const ExchangeSettings& settings, Bytes& body)
{
    std::vector<char> chunk(read_chunk_bytes);
    for (;;) {
        if (milliseconds_left(settings.deadline) <= 0) {
            return false;
        }
        // Only what has arrived is asked for, so a dripping server cannot hold a
        // read past the deadline.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        DWORD count = 0;
        if (!WinHttpReadData(request, chunk.data(), std::min(available, read_chunk_bytes), &count)) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        if (body.size() + count > settings.body_cap) {
            return false;
        }
        body.insert(body.end(), chunk.data(), chunk.data() + count);
    }
}

// Answers the server's challenge with the object's credentials (first host only).
bool answer_challenge(HINTERNET request, const Credentials& credentials)
{
    DWORD supported = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target)) {
        return false;
    }
    for (DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                         WINHTTP_AUTH_SCHEME_BASIC}) {
        if ((supported & scheme) != 0) {
            const std::wstring user = widened(credentials.user);
            const std::wstring password = widened(credentials.password);
            return WinHttpSetCredentials(request, target, scheme, user.c_str(), password.c_str(), nullptr) != FALSE;
        }
    }
    return false;
}

HopAnswer run_hop(HttpTransportState& transport, const RedirectHop& hop, const ExchangeSettings& settings)
{
    HopAnswer answer;
    const ProxySetting proxy = hop_proxy(settings, hop.address);
    HINTERNET session = session_for(transport, proxy);
    if (session == nullptr) {
        return answer;
    }
    const WinHttpHandle connection(
        WinHttpConnect(session, widened(hop.address.host).c_str(), static_cast<INTERNET_PORT>(hop.address.port), 0));
    if (connection.handle == nullptr) {
        return answer;
    }
    // The target goes out whole ("#" and what follows included), its control bytes and
    // spaces percent-encoded here, and its bytes above 0x7F too (see with_high_bytes_encoded).
    const std::wstring target = widened(with_high_bytes_encoded(escape_control_bytes_and_spaces(hop.address.target)));
    const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                        (hop.address.secure ? WINHTTP_FLAG_SECURE : 0);
    const WinHttpHandle request(WinHttpOpenRequest(connection.handle, widened(hop.verb).c_str(), target.c_str(),
                                                   nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (request.handle == nullptr) {
        return answer;
    }
    // No following of its own and no kept-alive connection (it would add a Connection line).
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    set_hop_timeouts(request.handle, settings);
    add_hop_lines(request.handle, hop, proxy, *settings.proxy_credentials);

    void* data = hop.body != nullptr && !hop.body->empty() ? const_cast<std::uint8_t*>(hop.body->data()) : nullptr;
    const DWORD size = hop.body != nullptr ? static_cast<DWORD>(hop.body->size()) : 0;
    bool challenged = false;
    if (hop.address.secure) {
        winhttp_allow_unknown_root(request.handle, hop.address.host);
    }
    for (;;) {
        if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, size, size, 0) ||
            !WinHttpReceiveResponse(request.handle, nullptr)) {
            return answer;
        }
        // With a CA file set, nothing of an answer counts before its server's chain checked out.
        if (hop.address.secure && !winhttp_server_trusted(request.handle, hop.address.host)) {
            return HopAnswer{};
        }
        answer.status = query_number(request.handle, WINHTTP_QUERY_STATUS_CODE);
        const bool server_challenge = answer.status == 401 && settings.server_credentials->has_value() && hop.same_host;
        if (!server_challenge || challenged || !answer_challenge(request.handle, **settings.server_credentials)) {
            break;
        }
        challenged = true;
    }

    std::string block = narrowed(query_header_text(request.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    if (block.ends_with("\r\n\r\n")) {
        block.resize(block.size() - 2);
    }
    answer.header_block = std::move(block);
    answer.location = narrowed(query_header_text(request.handle, WINHTTP_QUERY_LOCATION));
    if (!read_hop_body(request.handle, settings, answer.body)) {
        return HopAnswer{};
    }
    // A connection that closes before the announced length arrived is no whole answer.
    const long announced = query_number(request.handle, WINHTTP_QUERY_CONTENT_LENGTH);
    if (announced >= 0 && hop.verb != "HEAD" && static_cast<std::size_t>(announced) != answer.body.size()) {
        return HopAnswer{};
    }
    answer.complete = true;
    return answer;
}

}  // namespace

std::unique_ptr<HttpRequestObject> HttpRequestObject::create()
{
    std::unique_ptr<HttpRequestObject> object(new HttpRequestObject());
    object->transport_.reset(new HttpTransportState);
    if (session_for(*object->transport_, ProxySetting{ProxySetting::Kind::environment, {}}) == nullptr) {
        return nullptr;
    }
    return object;
}

bool HttpRequestObject::send(const Bytes& body)
{
    response_body_.clear();
    response_headers_.clear();
    status_ = 0;
    if (!address_ || !is_resolvable_host(address_->host)) {
        return false;
    }
    ExchangeSettings settings;
    settings.phases = effective_timeouts();
    settings.deadline = Clock::now() + std::chrono::milliseconds(total_timeout_ms());
    settings.body_cap = answer_cap_;
    settings.proxy_setting = proxy_setting_;
    settings.proxy_text = proxy_;
    settings.follow_redirects = redirects_;
    settings.server_credentials = &server_credentials_;
    settings.proxy_credentials = &proxy_credentials_;

    RedirectHop hop{*address_, verb_, &body, {}, true};
    for (const auto& [name, value] : headers_) {
        hop.header_lines.push_back(name + ": " + value);
    }
    for (long hops = 0;; ++hops) {
        HopAnswer answer = run_hop(*transport_, hop, settings);
        if (!answer.complete) {
            return false;
        }
        if (redirects_ && is_followed_redirect(answer.status) && !answer.location.empty() && hops < net_max_redirects) {
            if (!follow_redirect(hop, answer.status, absolute_location(hop.address, answer.location), *address_) ||
                !is_resolvable_host(hop.address.host)) {
                return false;
            }
            continue;
        }
        keep_answer(std::move(answer.body), static_cast<int>(answer.status), answer.header_block);
        return true;
    }
}
