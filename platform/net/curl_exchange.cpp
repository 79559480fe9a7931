#include "platform/net/curl_exchange.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/base/ascii.h"
#include "platform/base/gbk_search.h"

struct CurlShare {
    CURLSH* share = nullptr;
};

namespace {

void ensure_curl_initialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool has_unsafe_header_byte(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return is_control_byte(value) && value != '\t';
    });
}

std::string without_control_bytes(std::string_view text)
{
    std::string clean;
    for (char byte : text) {
        if (!is_control_byte(static_cast<unsigned char>(byte))) {
            clean += byte;
        }
    }
    return clean;
}

// The trimmed name of a header line, or empty when it has none.
std::string line_name(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) {
        name.remove_prefix(1);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

bool value_is_blank(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return line.find_first_not_of(" \t", colon + 1) == std::string_view::npos;
}

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && to_lower_ascii(a) == to_lower_ascii(b);
}

class HeaderList {
public:
    ~HeaderList() { curl_slist_free_all(list_); }
    void add(const std::string& line) { list_ = curl_slist_append(list_, line.c_str()); }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

bool is_followed_status(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct TransferState {
    const ExchangeRequest* request = nullptr;
    std::string block;
    bool block_complete = false;
    long status = 0;              // of the answer being received
    bool has_location = false;
    // The answer is a redirect that will be followed: its body is no part of the
    // result, so it is neither handed to on_body nor counted as progress.
    bool redirect_answer = false;
    Bytes body;
    bool over_cap = false;
    std::uint64_t last_now = 0, last_total = 0;
    std::string extra_ca_file;
};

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
        state->redirect_answer = state->request->follow_redirects && state->has_location &&
                                 is_followed_status(state->status);
    } else {
        state->block.append(line);
        state->block += "\r\n";
    }
    return size * count;
}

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
    if (state->body.size() + length > net_body_cap) {
        state->over_cap = true;
        Bytes().swap(state->body);
        return 0;
    }
    state->body.insert(state->body.end(), data, data + length);
    return length;
}

int on_progress(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t,
                curl_off_t)
{
    auto* state = static_cast<TransferState*>(user);
    if (state->redirect_answer) {
        return 0;
    }
    const auto now = static_cast<std::uint64_t>(download_now);
    const auto total = static_cast<std::uint64_t>(download_total);
    if (now != state->last_now || total != state->last_total) {
        state->last_now = now;
        state->last_total = total;
        state->request->on_progress(now, total);
    }
    return 0;
}

// Adds the certificates of the extra CA file to the system store curl loaded.
CURLcode add_extra_ca(CURL*, void* ssl_context, void* user)
{
    const auto* state = static_cast<TransferState*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    BIO* file = BIO_new_file(state->extra_ca_file.c_str(), "r");
    if (file == nullptr) {
        ERR_clear_error();
        return CURLE_OK;
    }
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    ERR_clear_error();
    BIO_free(file);
    return CURLE_OK;
}

void set_proxy(CURL* curl, const ProxySetting& proxy)
{
    switch (proxy.kind) {
    case ProxySetting::Kind::direct:
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // also ignores proxy variables of the environment
        return;
    case ProxySetting::Kind::environment:
        return;
    case ProxySetting::Kind::http:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        break;
    case ProxySetting::Kind::socks4:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS4));
        break;
    case ProxySetting::Kind::socks5:
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5));
        break;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.address.c_str());
    if (proxy.has_credentials) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
}

void set_method_and_body(CURL* curl, const ExchangeRequest& request)
{
    const std::string& verb = request.verb;
    const bool sends_body = request.body != nullptr &&
                            (!request.body->empty() || verb == "POST" || verb == "PUT");
    if (verb == "HEAD") {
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
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                     request.body->empty() ? empty_body
                                           : reinterpret_cast<const char*>(request.body->data()));
}

}  // namespace

std::string safe_request_target(std::string_view target)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    target = target.substr(0, target.find('#'));
    std::string safe;
    for (char byte : target) {
        const auto value = static_cast<unsigned char>(byte);
        if (is_control_byte(value) || value == ' ') {
            safe += '%';
            safe += hex[value >> 4];
            safe += hex[value & 15];
        } else {
            safe += byte;
        }
    }
    return safe;
}

namespace {

struct Hop {
    std::string url;
    std::string verb;
    const Bytes* body = nullptr;
    std::vector<std::string> header_lines;
    bool same_host = true;  // still the host of the first request
};

struct HopOutcome {
    ExchangeResult result;
    std::string redirect_url;
};

// "http://h:80" -> "http://h", "https://h:443" -> "https://h"; other ports stay.
std::string without_default_port(const std::string& origin)
{
    const std::string_view default_port = starts_with_text(origin, "https://", true) ? ":443" : ":80";
    if (origin.size() > default_port.size() &&
        std::string_view(origin).substr(origin.size() - default_port.size()) == default_port) {
        return origin.substr(0, origin.size() - default_port.size());
    }
    return origin;
}

HopOutcome run_hop(const ExchangeRequest& request, const Hop& hop)
{
    HopOutcome outcome;
    ExchangeResult& result = outcome.result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return outcome;
    }
    TransferState state;
    state.request = &request;
    state.extra_ca_file = net_extra_ca_file();

    const UrlSplit parts = split_url(hop.url);
    const std::string target = safe_request_target(parts.target);
    const std::string url = parts.origin + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, request.http_version == "HTTP/1.0"
                                                     ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                                     : static_cast<long>(CURL_HTTP_VERSION_1_1));

    ProxySetting proxy;
    if (request.route == ExchangeRequest::Route::environment) {
        proxy.kind = ProxySetting::Kind::environment;
    } else if (request.route == ExchangeRequest::Route::proxy_text) {
        proxy = proxy_for_scheme(request.proxy_text, parts.secure);
    }
    proxy.user = request.proxy_user;
    proxy.password = request.proxy_password;
    proxy.has_credentials = request.has_proxy_credentials;
    // A Proxy-Authorization line of the caller's already answers an http proxy; curl
    // would add a second one from the credentials.
    const bool has_proxy_authorization_line =
        std::any_of(hop.header_lines.begin(), hop.header_lines.end(), [](const std::string& line) {
            return same_name(line_name(line), "Proxy-Authorization");
        });
    if (proxy.kind == ProxySetting::Kind::http && has_proxy_authorization_line) {
        proxy.has_credentials = false;
    }

    // The target goes on the wire as given (curl would re-encode bytes above 0x7F); an
    // http proxy that does not tunnel gets it in absolute form.
    const bool tunnelled = proxy.kind == ProxySetting::Kind::http && parts.secure;
    const bool absolute_form = proxy.kind == ProxySetting::Kind::http && !parts.secure;
    const std::string wire_target = absolute_form ? without_default_port(parts.origin) + target : target;
    curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET, wire_target.c_str());

    // Header lines: only well-formed lines without control bytes go out.
    HeaderList headers;
    HeaderList proxy_headers;
    std::vector<std::string> names;
    for (const std::string& line : hop.header_lines) {
        const std::string name = line_name(line);
        if (name.empty() || has_unsafe_header_byte(line)) {
            continue;
        }
        // A blank value is written "Name;" for curl, which sends it as "Name:".
        const std::string curl_line = value_is_blank(line) ? name + ";" : line;
        if (same_name(name, "Proxy-Authorization") && proxy.kind != ProxySetting::Kind::http) {
            continue;  // no http proxy on this hop's route: the server must not see proxy credentials
        }
        if (tunnelled && same_name(name, "Proxy-Authorization")) {
            proxy_headers.add(curl_line);  // belongs to the proxy, never to the server
            continue;
        }
        headers.add(curl_line);
        names.push_back(name);
    }
    for (const char* own : {"Accept", "Content-Type", "Expect", "Proxy-Connection"}) {
        const bool given = std::any_of(names.begin(), names.end(),
                                       [own](const std::string& name) { return same_name(name, own); });
        if (!given) {
            headers.add(std::string(own) + ":");  // "Name:" removes curl's own line
        }
    }
    proxy_headers.add("Proxy-Connection:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROXYHEADER, proxy_headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    const std::string agent = without_control_bytes(request.agent);
    if (!agent.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    }

    ExchangeRequest hop_request = request;  // only verb and body differ per hop
    hop_request.verb = hop.verb;
    hop_request.body = hop.body;
    set_method_and_body(curl, hop_request);
    set_proxy(curl, proxy);
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    if (request.has_server_credentials && hop.same_host) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.server_user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.server_password.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    if (request.cookie_share != nullptr) {
        curl_easy_setopt(curl, CURLOPT_SHARE, request.cookie_share->share);
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }

    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!state.extra_ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &state);
    }

    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, request.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, (request.stall_timeout_ms + 999) / 1000));

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    if (request.on_progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    }

    const CURLcode code = curl_easy_perform(curl);
    result.transport_ok = code == CURLE_OK;
    result.answer_received = state.block_complete;
    result.body_over_cap = state.over_cap;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (result.answer_received) {
        result.header_block = std::move(state.block);
    }
    result.body = std::move(state.body);
    const char* redirect = nullptr;
    if (result.transport_ok && result.status >= 300 && result.status < 400 &&
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
        outcome.redirect_url = redirect;
    }
    curl_easy_cleanup(curl);
    return outcome;
}

}  // namespace

UrlSplit split_url(std::string_view url)
{
    UrlSplit parts;
    parts.secure = starts_with_text(url, "https://", true);
    const std::size_t scheme_end = url.find("://");
    const std::size_t authority = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t target = url.find_first_of("/?#", authority);
    parts.origin = std::string(url.substr(0, target));
    parts.target = target == std::string_view::npos ? std::string("/") : std::string(url.substr(target));
    if (parts.target.front() != '/') {
        parts.target.insert(0, "/");
    }
    return parts;
}

ExchangeResult run_exchange(const ExchangeRequest& request)
{
    ensure_curl_initialised();
    Hop hop{request.url, request.verb, request.body, request.header_lines, true};
    const std::string first_origin = to_lower_ascii(split_url(request.url).origin);
    for (long hops = 0;; ++hops) {
        HopOutcome outcome = run_hop(request, hop);
        if (!request.follow_redirects || outcome.redirect_url.empty() ||
            !is_followed_status(outcome.result.status) || hops >= net_max_redirects) {
            return std::move(outcome.result);
        }
        const long status = outcome.result.status;
        if ((status == 303 && hop.verb != "HEAD") ||
            ((status == 301 || status == 302) && hop.verb == "POST")) {
            hop.verb = "GET";
            hop.body = nullptr;
        }
        hop.url = outcome.redirect_url;
        hop.same_host = to_lower_ascii(split_url(hop.url).origin) == first_origin;
        if (!hop.same_host) {
            std::erase_if(hop.header_lines, [](const std::string& line) {
                const std::string name = line_name(line);
                return same_name(name, "Authorization") || same_name(name, "Cookie");
            });
        }
    }
}

CurlShare* create_cookie_share()
{
    ensure_curl_initialised();
    CURLSH* share = curl_share_init();
    if (share == nullptr) {
        return nullptr;
    }
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return new CurlShare{share};
}

void destroy_cookie_share(CurlShare* share)
{
    if (share != nullptr) {
        curl_share_cleanup(share->share);
        delete share;
    }
}
