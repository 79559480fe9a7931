#include "platform/net/net_session.h"

#include <algorithm>
#include <cstring>

#include "platform/base/gbk_search.h"
#include "platform/net/curl_exchange.h"
#include "platform/net/net_session_backend.h"

struct NetSessionState {};
struct NetConnectionState {};
struct NetRequestState {
    ExchangeResult answer;
    std::size_t read_position = 0;
};

void NetStateRelease::operator()(NetSessionState* state) const { delete state; }
void NetStateRelease::operator()(NetConnectionState* state) const { delete state; }
void NetStateRelease::operator()(NetRequestState* state) const { delete state; }

// libcurl needs nothing until the request is sent.
bool net_backend_open_session(NetSession&) { return true; }
bool net_backend_connect(NetConnection&) { return true; }
bool net_backend_open_request(NetRequest&) { return true; }

bool net_send_request(NetRequest& request, std::string_view header_text, const Bytes* body)
{
    const NetConnection& connection = *request.connection;
    const NetSession& session = *connection.session;
    request.state.reset(new NetRequestState);
    if (!is_resolvable_host(connection.address.host)) {
        return false;
    }

    ExchangeRequest exchange;
    exchange.address = connection.address;
    exchange.verb = request.verb;
    exchange.http_version = request.version;
    exchange.header_lines = header_lines(header_text);
    exchange.agent = session.agent;
    exchange.body = body;
    if (session.access == net_access_proxy) {
        exchange.route = ExchangeRequest::Route::proxy_text;
        exchange.proxy_text = session.proxy;
    }
    exchange.follow_redirects = request.follow_redirects;
    exchange.total_timeout_ms = request.total_timeout_ms;
    exchange.body_cap = request.body_cap;
    request.state->answer = run_exchange(exchange);
    return request.state->answer.answer_received;
}

std::size_t net_read(NetRequest& request, std::uint8_t* buffer, std::size_t capacity)
{
    if (!request.state) {
        return 0;
    }
    NetRequestState& state = *request.state;
    const Bytes& body = state.answer.body;
    if (state.read_position >= body.size()) {
        return 0;
    }
    const std::size_t count = std::min(capacity, body.size() - state.read_position);
    std::memcpy(buffer, body.data() + state.read_position, count);
    state.read_position += count;
    return count;
}

const std::string* net_backend_header_block(const NetRequest& request)
{
    return request.state && request.state->answer.answer_received ? &request.state->answer.header_block : nullptr;
}
