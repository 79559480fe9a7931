#pragma once
// What each backend of net_session adds when a handle opens, and what the
// backends share. The checks of the arguments and the handle's own fields are
// made once, in net_session.cpp, before these run; each returns false when the
// platform cannot open the handle (the caller then gets none).

#include <string>
#include <string_view>
#include <vector>

#include "platform/net/net_session.h"

bool net_backend_open_session(NetSession& session);
bool net_backend_connect(NetConnection& connection);
bool net_backend_open_request(NetRequest& request);
// The answer's header block once an answer arrived, else nullptr.
const std::string* net_backend_header_block(const NetRequest& request);

// The lines of a caller's header block (lines ended by "\r\n"), empty lines left out.
std::vector<std::string> header_lines(std::string_view header_text);
