// How long the request engines wait for hostile loopback servers: one that
// takes the connection and never answers, and one that drips its answer at
// 2 bytes per second after its header block (never slow enough for the stall
// bound; 200 s in all).
// Prints the measured seconds of each case beside the bound it should keep.
// The distributor case uses the options of the access-code request.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "common/http/web_request.h"
#include "common/http/winhttp_request.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Request>
void measure(const char* what, const char* bound, Request request)
{
    const Clock::time_point start = Clock::now();
    const Bytes body = request();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-52s %8.2f s   (bound %s, %zu body bytes)\n", what, seconds, bound, body.size());
    std::fflush(stdout);
}

Bytes ask_like_the_distributor(const std::string& url)
{
    return winhttp_request(
        url + "/index/index/chaxun.html",
        {.method = 1, .body = "xz=1", .extra_headers = "X-Requested-With: XMLHttpRequest", .total_timeout_ms = 15000});
}

}  // namespace

int main()
{
    // Connections wait in the listener's backlog: taken by the system, never answered.
    int silent_port = 0;
    const SocketHandle silent = open_loopback_listener("127.0.0.1", 16, silent_port);
    const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent_port);
    // A server of its own for each case: one serves one connection at a time.
    auto dripping_server = [] {
        return std::make_unique<LoopbackServer>(
            [](const std::string&, int) { return dripped_reply(ok_answer(std::string(400, 'd')), 2); });
    };

    measure("distributor request, silent server", "15 s", [&] { return ask_like_the_distributor(silent_url); });
    measure("distributor request, dripping server", "15 s",
            [&] { return ask_like_the_distributor(dripping_server()->base_url()); });
    measure("winhttp_request 3 s phases, dripping server", "12 s",
            [&] { return winhttp_request(dripping_server()->base_url() + "/d", {}, {.timeout_seconds = 3}); });
    measure("web_request defaults, silent server", "30 s stall", [&] { return web_request(silent_url + "/s"); });
    measure("web_request defaults, dripping server", "60 s",
            [&] { return web_request(dripping_server()->base_url() + "/d"); });
    return 0;
}
