#pragma once
// The redirects every request engine is held to, as one table: each status a
// server may answer with to send the client on (301, 302, 303, 307, 308), to each
// place (the same origin, another port of the same host, another host on the same
// port), after a GET and after a POST. The request carries an Authorization line,
// a cookie and, for a POST, a form holding a key; the checks read what each
// loopback server received.

#include <functional>
#include <string>

#include "platform/base/bytes.h"

struct RedirectTableRequest {
    std::string url;
    bool post = false;
    std::string form;           // the POST's body
    std::string cookie;         // "name=value"
    std::string authorization;  // the value of the Authorization line
};

// Sends the request with the engine under test and returns the answer body.
using RedirectTableSend = std::function<Bytes(const RedirectTableRequest&)>;

// Runs every case of the table through `send`, with gtest checks.
void expect_redirect_table(const RedirectTableSend& send);
