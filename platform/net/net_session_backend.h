#pragma once
// What each platform's net_session file adds when a handle opens. The checks
// of the arguments and the handle's own fields are made once, in
// net_handles.cpp, before these run; each returns false when the platform
// cannot open the handle (the caller then gets none).

#include "platform/net/net_session.h"

bool net_backend_open_session(NetSession& session);
bool net_backend_connect(NetConnection& connection);
bool net_backend_open_request(NetRequest& request);
