#include "platform/net/curl_exchange.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/base/ascii.h"
#include "platform/base/gbk_search.h"
#include "platform/base/percent_encoding.h"
#include "platform/net/proxy_setting.h"
#include "platform/net/redirect_rule.h"

struct CookieShare {
    // Takes ownership of the handle. curl refuses to free a share that an easy handle still uses,
    // so a store must outlive the exchanges that were given it.
    explicit CookieShare(CURLSH* handle) : handle(handle) {}
    ~CookieShare() { curl_share_cleanup(handle); }
    CookieShare(const CookieShare&) = delete;
    CookieShare& operator=(const CookieShare&) = delete;
    CURLSH* handle;
};

void CookieShareRelease::operator()(CookieShare* share) const { delete share; }

namespace {

struct CurlEasyCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// Must come before other curl calls, so both run_exchange and create_cookie_store start here;
// threads arriving together wait for the one initialisation.
void ensure_curl_initialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// True when only spaces and tabs follow the first colon: "X-Note: " is blank, "X-Note: 0" is not.
// Without a colon, npos + 1 wraps to 0 and the whole line is examined.
bool value_is_blank(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return line.find_first_not_of(" \t", colon + 1) == std::string_view::npos;
}

bool has_line_named(const std::vector<std::string>& lines, std::string_view name)
{
    return std::any_of(lines.begin(), lines.end(),
                       [name](const std::string& line) { return same_header_name(header_line_name(line), name); });
}

// Owns a curl_slist. Call get() after the last add(), since the list is a null pointer until the
// first line is in it.
class HeaderList {
public:
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list_); }
    void add(const std::string& line) { list_ = curl_slist_append(list_, line.c_str()); }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

struct TransferState {
    const ExchangeRequest* request = nullptr;
    std::string block;
    bool block_complete = false;
    long status = 0;  // of the answer being received
    bool has_location = false;
    // The answer is a redirect that will be followed: its body is no part of the
    // result, so it is neither handed to on_body nor counted as progress.
    bool redirect_answer = false;
    Bytes body;
    bool over_cap = false;
    std::uint64_t last_now = 0, last_total = 0;
    std::string extra_ca_file;
    std::string extra_ca_pem;  // read once when the setting was made
};

// curl calls this once per header line, line end included and without a terminating zero. The
// status line resets the state, the lines after it fill the block and the empty line closes it.
// Returning less than the full size would make curl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new answer (after a redirect or an interim 1xx): only the last one is reported.
        state->block.clear();
        state->block_complete = false;
        state->body.clear();
        const std::size_t space = line.find(' ');
        // In "HTTP/1.1 302 Found" the number starts after the first space and strtol stops at the
        // next, giving 302; a status line without a space gives 0.
        state->status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
        state->has_location = false;
        state->redirect_answer = false;
    } else if (starts_with_text(line, "Location:", true)) {
        state->has_location = true;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.empty()) {
        state->block_complete = true;
        // Decided at the empty line, when the status and a possible Location are known and no byte
        // of this answer's body has reached on_body yet.
        state->redirect_answer =
            state->request->follow_redirects && state->has_location && is_followed_redirect(state->status);
    } else {
        state->block.append(line);
        state->block += "\r\n";
    }
    return size * count;
}

// Hands the body to the caller or gathers it in memory. Returning 0 for a non-empty piece makes
// curl stop with a write error, so the result then has transport_ok false.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    if (state->request->on_body) {
        if (state->redirect_answer) {
            return length;
        }
        return state->request->on_body(data, length) ? length : 0;
    }
    // Checked before storing: with a cap of 10 and 8 bytes held, 2 more fit and 3 are refused. The
    // swap gives the memory back at once, which clear() need not do.
    if (state->body.size() + length > state->request->body_cap) {
        state->over_cap = true;
        Bytes().swap(state->body);
        return 0;
    }
    state->body.insert(state->body.end(), data, data + length);
    return length;
}

int on_progress(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(user);
    // Asked at every call, about once a second while nothing arrives; non-zero aborts.
    if (state->request->keep_going && !state->request->keep_going()) {
        return 1;
    }
    if (state->redirect_answer) {
        return 0;
    }
    const auto now = static_cast<std::uint64_t>(download_now);
    const auto total = static_cast<std::uint64_t>(download_total);
    if (now != state->last_now || total != state->last_total) {
        state->last_now = now;
        state->last_total = total;
        if (state->request->on_progress) {
            state->request->on_progress(now, total);
        }
    }
    return 0;
}

// Adds the certificates of the extra CA file to the system store curl loaded.
// A CA file that gave no certificate fails the exchange: the setting is never
// dropped in silence.
CURLcode add_extra_ca(CURL*, void* ssl_context, void* user)
{
    const auto* state = static_cast<TransferState*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    const std::unique_ptr<BIO, BioFree> pem(
        BIO_new_mem_buf(state->extra_ca_pem.data(), static_cast<int>(state->extra_ca_pem.size())));
    int added = 0;
    if (pem) {
        while (const std::unique_ptr<X509, X509Free> certificate{
            PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)}) {
            X509_STORE_add_cert(store, certificate.get());
            ++added;
        }
    }
    ERR_clear_error();
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

struct HopOutcome {
    ExchangeResult result;
    std::string redirect_url;
};

// Header lists curl reads while the hop runs.
struct HopHeaders {
    HeaderList server;
    HeaderList proxy;
};

// Chosen again for each hop, because a redirect from http to https can call for a different proxy
// from the same text.
ProxySetting hop_proxy(const ExchangeRequest& request, const RedirectHop& hop)
{
    ProxySetting proxy;
    if (request.route == ExchangeRequest::Route::environment) {
        proxy.kind = ProxySetting::Kind::environment;
    } else if (request.route == ExchangeRequest::Route::proxy_text) {
        proxy = proxy_for_scheme(request.proxy_text, hop.address.secure);
    }
    return proxy;
}

// curl takes the host, port and path for its own use from the URL; the request line
// carries the target as given (curl would cut it at "#" and re-encode bytes above
// 0x7F), in absolute form for an http proxy that does not tunnel.
void set_target(CURL* curl, const HttpAddress& address, const ProxySetting& proxy)
{
    const std::string target = escape_control_bytes_and_spaces(address.target);
    const std::string user_info = address.user_info.empty() ? std::string() : address.user_info + "@";
    const std::string url = std::string(address.secure ? "https://" : "http://") + user_info + address.host + ":" +
                            std::to_string(address.port) + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A tunnelled https request is read by the server, which expects just the path. A plain http
    // request is read by the proxy, which needs the origin to know where to connect.
    const bool absolute_form = proxy.kind == ProxySetting::Kind::http && !address.secure;
    const std::string wire_target = absolute_form ? http_origin(address) + target : target;
    curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET, wire_target.c_str());
    // Keeps curl from collapsing a path such as "/a/../b" to "/b".
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
}

void set_protocol(CURL* curl, const std::string& http_version)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this curl may use signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Anything but the exact text "HTTP/1.0" selects 1.1, so HTTP/2 is not negotiated.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     http_version == "HTTP/1.0" ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                                : static_cast<long>(CURL_HTTP_VERSION_1_1));
}

// The caller's lines that may go out: well-formed, without control bytes, and a
// Proxy-Authorization line only where an http proxy reads it. Returns the names
// of the lines that go to the server.
std::vector<std::string> add_caller_lines(const RedirectHop& hop, const ProxySetting& proxy, HopHeaders& headers)
{
    // Decides where Proxy-Authorization goes: a tunnelling http proxy reads it in the CONNECT, so
    // it joins the proxy list; one that does not tunnel reads the request itself, so it stays
    // among the server's lines.
    const bool tunnelled = proxy.kind == ProxySetting::Kind::http && hop.address.secure;
    std::vector<std::string> names;
    for (const std::string& line : hop.header_lines) {
        const std::string name = header_line_name(line);
        if (name.empty() || breaks_header_line(line)) {
            continue;
        }
        // A blank value is written "Name;" for curl, which sends it as "Name:".
        const std::string curl_line = value_is_blank(line) ? name + ";" : line;
        const bool for_proxy = same_header_name(name, "Proxy-Authorization");
        if (for_proxy && proxy.kind != ProxySetting::Kind::http) {
            continue;
        }
        if (for_proxy && tunnelled) {
            headers.proxy.add(curl_line);
            continue;
        }
        headers.server.add(curl_line);
        names.push_back(name);
    }
    return names;
}

// The caller's lines come first, because curl's own lines are removed only where the caller gave
// none: after "Accept: text/html" no removing "Accept:" entry is added.
void set_headers(CURL* curl, const ExchangeRequest& request, const RedirectHop& hop, const ProxySetting& proxy,
                 HopHeaders& headers)
{
    const std::vector<std::string> names = add_caller_lines(hop, proxy, headers);
    for (const char* own : {"Accept", "Content-Type", "Expect", "Proxy-Connection"}) {
        const bool given = std::any_of(names.begin(), names.end(),
                                       [own](const std::string& name) { return same_header_name(name, own); });
        if (!given) {
            headers.server.add(std::string(own) + ":");  // "Name:" removes curl's own line
        }
    }
    headers.proxy.add("Proxy-Connection:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.server.get());
    curl_easy_setopt(curl, CURLOPT_PROXYHEADER, headers.proxy.get());
    // Keeps the server's lines, such as Cookie or Authorization, out of the CONNECT that the proxy
    // reads.
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    const std::string agent = without_control_bytes(request.agent);
    if (!agent.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    }
}

// An empty body still counts for POST and PUT, which then announce length 0, while a null body
// does not. A non-empty body is sent with any verb but HEAD, even GET.
void set_method_and_body(CURL* curl, const std::string& verb, const Bytes* body)
{
    const bool sends_body = body != nullptr && (!body->empty() || verb == "POST" || verb == "PUT");
    if (verb == "HEAD") {
        // Also tells curl not to wait for the body whose length a HEAD answer may announce.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    if (!sends_body) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        if (verb != "GET") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        return;
    }
    if (verb == "POST") {
        // A plain POST (not a custom verb) so that a 301/302/303 turns into a GET, as browsers do.
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    static const char empty_body[] = "";
    // Given explicitly because the body may contain zero bytes, where curl would otherwise end it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    // curl does not copy these bytes, hence the static buffer. An empty body's data() may be null,
    // and a null pointer would make curl ask its read callback for the body instead.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                     body->empty() ? empty_body : reinterpret_cast<const char*>(body->data()));
}

void set_proxy(CURL* curl, const ProxySetting& proxy, const ExchangeRequest& request, const RedirectHop& hop)
{
    // Keeps the proxy's answer to CONNECT out of on_header, so the collected block comes from the
    // server.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    switch (proxy.kind) {
    case ProxySetting::Kind::direct:
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // also ignores proxy variables of the environment
        return;
    // With no proxy option set, curl looks up the environment variables itself; the caller's proxy
    // credentials are not applied in this case.
    case ProxySetting::Kind::environment: return;
    case ProxySetting::Kind::http: curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP)); break;
    case ProxySetting::Kind::socks4:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS4));
        break;
    case ProxySetting::Kind::socks5:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5));
        break;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.address.c_str());
    // A Proxy-Authorization line of the caller's already answers an http proxy; curl
    // would add a second one from the credentials.
    const bool answered_by_line =
        proxy.kind == ProxySetting::Kind::http && has_line_named(hop.header_lines, "Proxy-Authorization");
    if (request.proxy_credentials && !answered_by_line) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxy_credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxy_credentials->password.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
}

void set_server_access(CURL* curl, const ExchangeRequest& request, const RedirectHop& hop)
{
    if (request.server_credentials && hop.same_host) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.server_credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.server_credentials->password.c_str());
        // With this setting curl first sends the request without credentials, then picks a method
        // from the challenge and repeats it. on_header can therefore see a 401 answer before the
        // final one within a single hop.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    if (request.cookie_store != nullptr) {
        // The share carries cookies from one hop's handle to the next; setting a cookie file
        // option switches on the handle's cookie engine.
        curl_easy_setopt(curl, CURLOPT_SHARE, request.cookie_store->handle);
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
}

// Requires a valid certificate chain and a certificate that matches the host. The extra file adds
// to the system store and does not replace it.
void set_tls(CURL* curl, TransferState& state)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!state.extra_ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &state);
    }
}

// `time_left_ms` is what remains of the exchange's overall deadline for this hop; 0: none.
void set_bounds_and_callbacks(CURL* curl, const ExchangeRequest& request, long time_left_ms, TransferState& state)
{
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, request.connect_timeout_ms));
    if (time_left_ms > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, time_left_ms);
    }
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.stall_timeout_ms + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    if (request.on_progress || request.keep_going) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    }
}

// Must run while the handle is open, since the status and redirect target come from it. It moves
// the block and body out of `state`, which is spent afterwards.
HopOutcome take_result(CURL* curl, CURLcode code, TransferState& state)
{
    HopOutcome outcome;
    ExchangeResult& result = outcome.result;
    result.transport_ok = code == CURLE_OK;
    // Each status line resets this, so a connection lost inside the last header block leaves it
    // false and the partial block unreported.
    result.answer_received = state.block_complete;
    result.body_over_cap = state.over_cap;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (result.answer_received) {
        result.header_block = std::move(state.block);
    }
    result.body = std::move(state.body);
    // curl owns this string and frees it with the handle, so the outcome keeps a copy. A relative
    // Location comes back as an absolute URL.
    const char* redirect = nullptr;
    if (result.transport_ok && result.status >= 300 && result.status < 400 &&
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
        outcome.redirect_url = redirect;
    }
    return outcome;
}

HopOutcome run_hop(const ExchangeRequest& request, const RedirectHop& hop, long time_left_ms)
{
    const CurlEasy curl(curl_easy_init());
    if (!curl) {
        return {};
    }
    TransferState state;
    state.request = &request;
    state.extra_ca_file = net_extra_ca_file();
    state.extra_ca_pem = net_extra_ca_pem();
    const ProxySetting proxy = hop_proxy(request, hop);
    HopHeaders headers;

    set_target(curl.get(), hop.address, proxy);
    set_protocol(curl.get(), request.http_version);
    set_headers(curl.get(), request, hop, proxy, headers);
    set_method_and_body(curl.get(), hop.verb, hop.body);
    set_proxy(curl.get(), proxy, request, hop);
    set_server_access(curl.get(), request, hop);
    set_tls(curl.get(), state);
    set_bounds_and_callbacks(curl.get(), request, time_left_ms, state);

    const CURLcode code = curl_easy_perform(curl.get());
    return take_result(curl.get(), code, state);
}

}  // namespace

ExchangeResult run_exchange(const ExchangeRequest& request)
{
    ensure_curl_initialised();
    using Clock = std::chrono::steady_clock;
    // Fixed once so that all hops share it: with 5000 ms in total and 4200 used by the first hop,
    // the second gets 800.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.total_timeout_ms);
    // What is left of the overall deadline (at least 1 ms: curl reads 0 as none), or 0 without one.
    auto time_left_ms = [&]() -> long {
        if (request.total_timeout_ms <= 0) {
            return 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return std::max(1L, static_cast<long>(left.count()));
    };
    // The hop borrows the body pointer, so the caller's body must stay valid for the whole
    // exchange.
    RedirectHop hop{request.address, request.verb, request.body, request.header_lines, true};
    // `hops` counts the redirects already followed: with a limit of 2, up to three requests run
    // and a further redirect answer is returned as it is.
    for (long hops = 0;; ++hops) {
        HopOutcome outcome = run_hop(request, hop, time_left_ms());
        if (!request.follow_redirects || outcome.redirect_url.empty() || !is_followed_redirect(outcome.result.status) ||
            hops >= net_max_redirects) {
            return std::move(outcome.result);
        }
        if (!follow_redirect(hop, outcome.result.status, outcome.redirect_url, request.address)) {
            return {};
        }
    }
}

// No lock callbacks are set on the share, so one store must not serve exchanges on two threads at
// once.
CookieStore create_cookie_store()
{
    ensure_curl_initialised();
    CURLSH* share = curl_share_init();
    if (share == nullptr) {
        return nullptr;
    }
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return CookieStore(new CookieShare(share));
}
