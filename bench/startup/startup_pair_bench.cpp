// Start-up and idle memory of the client against a bare one-window program,
// measured the same way in one run on a private Xvfb display: from the start
// of the program to the MapNotify of its first top-level window, then its
// resident memory after it has sat idle. On Linux the bare program is
// bare_fltk_window; with --wine the Windows client runs under wine against
// bare_win32_window.exe, with one wine server kept up for all runs (as on a
// desktop where wine is already running) and stopped at the end.
// The two take turns, after one unmeasured start each (a warm file cache, and
// under wine a prefix that is set up).
//
// Usage: startup_pair_bench [ROUNDS]
//        startup_pair_bench --wine CLIENT.exe BARE.exe [ROUNDS]
// Prints each round, each program's medians and the ratios client / bare.

#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/wine_bench_prefix.h"
#include "marvoli_version.h"
#include "tests/client/x_session.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double map_ms = -1;
    double idle_rss_mb = -1;
};

// Resident memory of a process in MB (VmRSS), -1 when it cannot be read.
double rss_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    return -1;
}

// Starts the program, waits (up to 60 s) for its first top-level map, lets it
// sit idle for 1.5 s, reads its resident memory and stops it.
Run start_and_wait_for_map(XSession& session, Display* display, const std::vector<std::string>& command)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);  // drop events of earlier runs
    const auto started = Clock::now();
    const pid_t pid = session.start(command);
    const int fd = ConnectionNumber(display);
    Run run;
    while (run.map_ms < 0 && Clock::now() - started < std::chrono::seconds(60)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                run.map_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 20000};
        ::select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    if (run.map_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        run.idle_rss_mb = rss_mb(pid);
    }
    session.stop(pid);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool under_wine = !args.empty() && args[0] == "--wine";
    if (under_wine && args.size() < 3) {
        std::fprintf(stderr, "usage: %s [ROUNDS] | --wine CLIENT.exe BARE.exe [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::size_t rounds_at = under_wine ? 3 : 0;
    const int rounds = args.size() > rounds_at ? std::max(1, std::atoi(args[rounds_at].c_str())) : 10;
    std::vector<std::string> client{MARVOLI_CLIENT_PATH}, bare{MARVOLI_BARE_PATH};
    if (under_wine) {
        use_bench_wine_prefix();
        client = wine_command(args[1]);
        bare = wine_command(args[2]);
    }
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
    const pid_t server = under_wine ? session.start({"wineserver", "--foreground", "--persistent"}) : -1;
    start_and_wait_for_map(session, display, bare);
    start_and_wait_for_map(session, display, client);

    std::vector<double> client_ms, bare_ms, client_rss, bare_rss;
    for (int round = 1; round <= rounds; ++round) {
        const Run bare_run = start_and_wait_for_map(session, display, bare);
        const Run client_run = start_and_wait_for_map(session, display, client);
        bare_ms.push_back(bare_run.map_ms);
        client_ms.push_back(client_run.map_ms);
        bare_rss.push_back(bare_run.idle_rss_mb);
        client_rss.push_back(client_run.idle_rss_mb);
        std::printf("round %d: bare %.1f ms %.1f MB, client %.1f ms %.1f MB\n", round, bare_run.map_ms,
                    bare_run.idle_rss_mb, client_run.map_ms, client_run.idle_rss_mb);
        std::fflush(stdout);
    }
    const char* where = under_wine ? " under wine" : "";
    std::printf("start-up to window mapped%s, median of %d: client %.1f ms, bare window %.1f ms, ratio %.2f\n", where,
                rounds, median(client_ms), median(bare_ms), ratio(median(client_ms), median(bare_ms)));
    std::printf("resident memory after 1.5 s idle%s, median: client %.1f MB, bare window %.1f MB, ratio %.2f\n", where,
                median(client_rss), median(bare_rss), ratio(median(client_rss), median(bare_rss)));
    XCloseDisplay(display);
    if (under_wine) {
        end_bench_wine_server();
        session.stop(server);
    }
    return 0;
}
