// How soon the GUI thread sees the end of work it waits for: a handler's
// request runs on a helper thread while ui_wait_keeping_painted keeps the
// windows painted (client/services/service_request.cpp), and the handler goes on
// only once the GUI thread has noticed that the work ended. Timed on a private
// Xvfb display with a shown window, for an empty work (the wake-up alone) and for
// the Star page's pair of requests to a loopback server, each next to the same
// work run directly on the calling thread, alternating. Figures are medians.
//
// Target: the wait adds well under a millisecond to its work.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/http/web_request.h"
#include "platform/ui/ui_form.h"
#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_toolkit.h"
#include "tests/client/x_session.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double milliseconds_of(const std::function<void()>& run)
{
    const Clock::time_point start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* name, const std::function<void()>& work, int runs)
{
    std::vector<double> waited, direct;
    ui_wait_keeping_painted(work);  // one unmeasured run of each first
    work();
    for (int i = 0; i < runs; ++i) {
        waited.push_back(milliseconds_of([&] { ui_wait_keeping_painted(work); }));
        direct.push_back(milliseconds_of(work));
    }
    const double wait = median(waited), bare = median(direct);
    std::printf("%-34s waited for %7.3f ms, run directly %7.3f ms, the wait adds %7.3f ms (medians of %d runs)\n", name,
                wait, bare, wait - bare, runs);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    XSession session;
    if (session.display().empty()) {
        std::fprintf(stderr, "ui_wait_bench: Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", session.display().c_str(), 1);
    ui_start();
    UiForm form(50, 50, 300, 200, "ui_wait_bench", "ui_wait_bench");
    form.show();

    LoopbackServer server([](const std::string&, int) { return ScriptedReply{json_answer("{\"code\":0}")}; });
    const std::string login = server.base_url() + "/api/index4/login?cdKey=BENCH&type=0";
    const std::string qrcode = server.base_url() + "/api/index4/qrcode?session=s&type=0";
    int answers = 0;
    report(
        "empty work", [] {}, runs);
    report(
        "two GETs to a loopback server", [&] { answers += !web_request(login).empty() + !web_request(qrcode).empty(); },
        runs);
    if (answers != 4 * (runs + 1)) {
        std::fprintf(stderr, "ui_wait_bench: only %d of %d answers came\n", answers, 4 * (runs + 1));
        return 1;
    }
    return 0;
}
