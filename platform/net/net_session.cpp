// The three handle openings of net_session.h, the same on every platform up to
// what the platform adds (net_session_backend.h), and what both backends share.

#include "platform/net/net_session.h"
#include "platform/net/net_session_backend.h"

#include <cstring>

#include "platform/base/gbk_search.h"

std::unique_ptr<NetSession> net_open_session(std::string_view agent, std::uint32_t access, std::string_view proxy)
{
    if (agent.empty()) {
        return nullptr;
    }
    auto session = std::make_unique<NetSession>();
    session->agent = std::string(agent);
    session->access = access;
    session->proxy = access == net_access_proxy ? std::string(proxy) : std::string();
    return net_backend_open_session(*session) ? std::move(session) : nullptr;
}

std::unique_ptr<NetConnection> net_connect(const NetSession& session, const HttpAddress& address)
{
    if (address.host.empty() || address.port < 1 || address.port > 65535) {
        return nullptr;
    }
    auto connection = std::make_unique<NetConnection>();
    connection->session = &session;
    connection->address = address;
    return net_backend_connect(*connection) ? std::move(connection) : nullptr;
}

std::unique_ptr<NetRequest> net_open_request(const NetConnection& connection, std::string_view verb,
                                             std::string_view version, bool follow_redirects)
{
    if (verb.empty()) {
        return nullptr;
    }
    auto request = std::make_unique<NetRequest>();
    request->connection = &connection;
    request->verb = std::string(verb);
    request->version = version.empty() ? std::string("HTTP/1.1") : std::string(version);
    request->follow_redirects = follow_redirects;
    return net_backend_open_request(*request) ? std::move(request) : nullptr;
}

// Empty pieces are dropped, so a closing blank line adds no header: "A: 1\r\nB: 2\r\n\r\n" gives
// two lines.
std::vector<std::string> header_lines(std::string_view header_text)
{
    std::vector<std::string> lines;
    for (std::string& line : split_text(header_text, "\r\n")) {
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

bool net_query_raw_headers(const NetRequest& request, char* buffer, std::size_t& length)
{
    const std::string* block = net_backend_header_block(request);
    if (block == nullptr) {
        return false;
    }
    if (block->size() + 1 > length) {
        length = block->size() + 1;
        return false;
    }
    std::memcpy(buffer, block->data(), block->size());
    buffer[block->size()] = '\0';
    length = block->size();
    return true;
}
