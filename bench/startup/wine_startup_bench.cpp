// Start-up of the Windows client against a bare one-window Win32 program, both
// under wine on a private Xvfb display, measured the same way in one run: from
// the start of `wine PROGRAM` to the MapNotify of its first top-level window.
// The two take turns, after one unmeasured start each (wine sets up its prefix
// and libraries on the first), with the wine server kept running between runs.
//
// Usage: wine_startup_bench CLIENT.exe BARE.exe [ROUNDS]
// Prints each program's median and the ratio client / bare.

#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "marvoli_version.h"
#include "tests/client/x_session.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from start to the first top-level map on the display, or -1
// after 60 s; the program is stopped afterwards.
double start_and_wait_for_map(XSession& session, Display* display, const std::string& program)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);  // drop events of earlier runs
    const auto started = Clock::now();
    const pid_t pid = session.start({"wine", program});
    const int fd = ConnectionNumber(display);
    double mapped = -1;
    while (mapped < 0 && Clock::now() - started < std::chrono::seconds(60)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 20000};
        ::select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    session.stop(pid);
    return mapped;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLIENT.exe BARE.exe [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string client = std::filesystem::absolute(argv[1]).string();
    const std::string bare = std::filesystem::absolute(argv[2]).string();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;

    // A prefix of the bench's own unless one is given, kept between runs
    // (outside the build folder, whose programs are checked one by one).
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path cache_folder = cache != nullptr
                                                   ? std::filesystem::path(cache)
                                                   : std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache";
    ::setenv("WINEPREFIX", (cache_folder / "marvoli-wine-bench").c_str(), 0);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // The client asks the app-init endpoint at start: here it learns that it is current.
    LoopbackServer endpoint(ok_answer(R"({"code":1,"data":{"version":")" MARVOLI_VERSION_TEXT R"(","notice":""}})"));
    ::setenv("MARVOLI_APP_INIT_URL", (endpoint.base_url() + "/api/app/appinit/").c_str(), 1);

    XSession session;
    if (session.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Display* display = XOpenDisplay(session.display().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", session.display().c_str());
        return 1;
    }
    // One wine server for every run, as on a desktop where wine is already up.
    const pid_t server = session.start({"wineserver", "--foreground", "--persistent"});
    start_and_wait_for_map(session, display, bare);
    start_and_wait_for_map(session, display, client);

    std::vector<double> client_ms, bare_ms;
    for (int round = 0; round < rounds; ++round) {
        bare_ms.push_back(start_and_wait_for_map(session, display, bare));
        client_ms.push_back(start_and_wait_for_map(session, display, client));
        std::printf("round %d: bare %.0f ms, client %.0f ms\n", round + 1, bare_ms.back(), client_ms.back());
    }
    const double client_median = median(client_ms), bare_median = median(bare_ms);
    std::printf(
        "start-up to window mapped under wine, median of %d: client %.0f ms, bare window %.0f ms, "
        "ratio %.2f\n",
        rounds, client_median, bare_median, bare_median > 0 ? client_median / bare_median : 0.0);
    XCloseDisplay(display);
    session.stop(server);
    return 0;
}
