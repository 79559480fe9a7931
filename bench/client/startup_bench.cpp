// Start-up of the client against a bare one-window FLTK program, measured the
// same way in the same run on a private Xvfb display: from fork to the
// MapNotify of the program's top-level window. Also the client's peak
// resident memory once it sits idle, and the share of its start-up that the
// skin takes: the emulated machine made, the engine loaded and the skin
// applied, timed inside a fresh process, against the client's whole start-up.
//
// Targets: start-up ratio <= 1.5, peak RSS at idle <= 40 MB, skin share <= 10 %.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "client/skin_binding.h"
#include "client/ui_skin_theme.h"
#include "tests/client/x_session.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

XSession& session()
{
    static XSession x;
    return x;
}

// Milliseconds from start to the first top-level map on the display; the program keeps running.
double start_and_wait_for_map(Display* display, const char* program, pid_t& pid)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);  // drop events of earlier runs
    const auto started = Clock::now();
    pid = session().start({program});
    const int fd = ConnectionNumber(display);
    while (Clock::now() - started < std::chrono::seconds(30)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 20000};
        ::select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    return -1;
}

double peak_rss_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    return -1;
}

// The client asks the app-init endpoint while its window is made. Left without
// one, it would time a refused connection and the map of its failure message
// box; here it learns that it is current, as on a normal start.
void answer_app_init_as_current()
{
    static LoopbackServer endpoint(ok_answer(R"({"code":1,"data":{"version":"2.02","notice":""}})"));
    ::setenv("MARVOLI_APP_INIT_URL", (endpoint.base_url() + "/api/app/appinit/").c_str(), 1);
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

std::unique_ptr<Display, DisplayCloser> open_display()
{
    answer_app_init_as_current();
    if (session().display().empty()) return nullptr;
    return std::unique_ptr<Display, DisplayCloser>(XOpenDisplay(session().display().c_str()));
}

void BM_StartupToWindowMapped(benchmark::State& state)
{
    auto display = open_display();
    if (!display) return state.SkipWithError("no Xvfb display");
    // One unmeasured run of each first, so both start from a warm file cache.
    for (const char* program : {MARVOLI_CLIENT_PATH, MARVOLI_BARE_PATH}) {
        pid_t pid = -1;
        start_and_wait_for_map(display.get(), program, pid);
        stop_process(pid);
    }
    double client_total = 0, bare_total = 0;
    int runs = 0;
    for (auto _ : state) {
        pid_t client = -1, bare = -1;
        const double client_ms = start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, client);
        stop_process(client);
        const double bare_ms = start_and_wait_for_map(display.get(), MARVOLI_BARE_PATH, bare);
        stop_process(bare);
        if (client_ms < 0 || bare_ms < 0) return state.SkipWithError("a window never mapped");
        client_total += client_ms;
        bare_total += bare_ms;
        ++runs;
    }
    state.counters["client_ms"] = client_total / runs;
    state.counters["bare_fltk_ms"] = bare_total / runs;
    state.counters["ratio"] = client_total / bare_total;
    std::printf("start-up to window mapped: client %.1f ms, bare FLTK %.1f ms, ratio %.2f (target <= 1.5)\n",
                client_total / runs, bare_total / runs, client_total / bare_total);
}
BENCHMARK(BM_StartupToWindowMapped)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ClientPeakRssAtIdle(benchmark::State& state)
{
    auto display = open_display();
    if (!display) return state.SkipWithError("no Xvfb display");
    double peak = 0;
    for (auto _ : state) {
        pid_t client = -1;
        if (start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, client) < 0) {
            stop_process(client);
            return state.SkipWithError("the window never mapped");
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // idle after the first paint
        peak = peak_rss_mb(client);
        stop_process(client);
    }
    state.counters["peak_rss_MB"] = peak;
    std::printf("client peak RSS at idle: %.1f MB (target <= 40 MB)\n", peak);
}
BENCHMARK(BM_ClientPeakRssAtIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

// Milliseconds a fresh process spends making the client's MemoryModule, the
// emulated machine with the skin's host module, loading the engine and
// applying the skin with the toolkit's theme; -1 when the child failed.
double skin_start_in_fresh_process()
{
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const auto started = Clock::now();
        make_client_module();
        set_skin_theme(&ui_skin_theme());
        load_skin_engine();
        apply_skin();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (client_module->base() == 0) ms = -1;  // no engine: nothing was measured
        const bool written = ::write(fds[1], &ms, sizeof ms) == sizeof ms;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    double ms = -1;
    if (child < 0 || ::read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each iteration times one whole client start-up and, right after, the skin's
// part in a fresh process; the medians keep a busy machine's outliers out.
void BM_SkinShareOfStartup(benchmark::State& state)
{
    auto display = open_display();
    if (!display) return state.SkipWithError("no Xvfb display");
    pid_t warm = -1;
    start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, warm);
    stop_process(warm);
    std::vector<double> skin, startup;
    for (auto _ : state) {
        pid_t client = -1;
        const double startup_ms = start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, client);
        stop_process(client);
        const double skin_ms = skin_start_in_fresh_process();
        if (startup_ms < 0) return state.SkipWithError("the window never mapped");
        if (skin_ms < 0) return state.SkipWithError("the skin engine did not load");
        skin.push_back(skin_ms);
        startup.push_back(startup_ms);
    }
    const double skin_median = median(skin), startup_median = median(startup);
    const double skin_mean = std::accumulate(skin.begin(), skin.end(), 0.0) / skin.size();
    const double startup_mean = std::accumulate(startup.begin(), startup.end(), 0.0) / startup.size();
    state.counters["skin_ms"] = skin_median;
    state.counters["startup_ms"] = startup_median;
    state.counters["skin_share_pct"] = 100 * skin_median / startup_median;
    std::printf("skin (machine + load + apply_skin) %.2f ms of client start-up %.1f ms (medians): %.1f %% "
                "(target <= 10 %%); means %.2f of %.1f ms: %.1f %%\n",
                skin_median, startup_median, 100 * skin_median / startup_median, skin_mean, startup_mean,
                100 * skin_mean / startup_mean);
}
BENCHMARK(BM_SkinShareOfStartup)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
