// Start-up of the client against a bare one-window FLTK program, measured the
// same way in the same run on a private Xvfb display: from fork to the
// MapNotify of the program's top-level window. Also the client's peak
// resident memory once it sits idle, and the share of its start-up that the
// skin takes: the emulated machine made, the engine loaded and the skin
// applied, timed inside a freshly started process, against the client's whole
// start-up.
// And what loading the two largest libraries (libcurl with the libraries it
// needs, libunicorn) adds to any program's start-up before main.
//
// Targets: start-up ratio <= 1.5, peak RSS at idle <= 20 MB, skin share <= 10 %.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "marvoli_version.h"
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds from fork to the exit of a program that needs no display.
double run_to_exit_ms(const char* program)
{
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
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
    static LoopbackServer endpoint(
        ok_answer(R"({"code":1,"data":{"version":")" MARVOLI_VERSION_TEXT R"(","notice":""}})"));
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
        session().stop(pid);
    }
    double client_total = 0, bare_total = 0;
    int runs = 0;
    for (auto _ : state) {
        pid_t client = -1, bare = -1;
        const double client_ms = start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, client);
        session().stop(client);
        const double bare_ms = start_and_wait_for_map(display.get(), MARVOLI_BARE_PATH, bare);
        session().stop(bare);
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
            session().stop(client);
            return state.SkipWithError("the window never mapped");
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // idle after the first paint
        peak = peak_rss_mb(client);
        session().stop(client);
    }
    state.counters["peak_rss_MB"] = peak;
    std::printf("client peak RSS at idle: %.1f MB (target <= 20 MB)\n", peak);
}
BENCHMARK(BM_ClientPeakRssAtIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

// What loading each large library (with the libraries it needs in turn) adds
// to any start-up: an empty program linked against it, against the same
// program linked against nothing; medians of paired runs.
void BM_LargeLibraryLoad(benchmark::State& state)
{
    std::vector<double> empty, curl, unicorn;
    for (auto _ : state) {
        empty.push_back(run_to_exit_ms(MARVOLI_EMPTY_PATH));
        curl.push_back(run_to_exit_ms(MARVOLI_EMPTY_CURL_PATH));
        unicorn.push_back(run_to_exit_ms(MARVOLI_EMPTY_UNICORN_PATH));
        if (empty.back() < 0 || curl.back() < 0 || unicorn.back() < 0)
            return state.SkipWithError("an empty program did not run");
    }
    const double base = median(empty);
    state.counters["libcurl_ms"] = median(curl) - base;
    state.counters["libunicorn_ms"] = median(unicorn) - base;
    std::printf(
        "library load before main: libcurl and its needs %.1f ms, libunicorn %.1f ms "
        "(empty program %.1f ms, medians)\n",
        median(curl) - base, median(unicorn) - base, base);
}
BENCHMARK(BM_LargeLibraryLoad)->Iterations(30)->Unit(benchmark::kMillisecond);

// What the skin's start costs a freshly started process, in milliseconds (see
// skin_start_probe); negative phases when the probe failed.
struct SkinPhases {
    double machine = -1, load = -1, apply = -1;
    double total() const { return machine + load + apply; }
};

SkinPhases skin_start_in_fresh_process()
{
    SkinPhases phases;
    FILE* probe = ::popen(MARVOLI_SKIN_PROBE_PATH, "r");
    if (probe == nullptr) return phases;
    if (std::fscanf(probe, "%lf %lf %lf", &phases.machine, &phases.load, &phases.apply) != 3) phases = {};
    if (::pclose(probe) != 0) phases = {};
    return phases;
}

// Each iteration times one whole client start-up and, right after, the skin's
// part in a fresh process; the medians keep a busy machine's outliers out.
// The skin's part leaves out loading libunicorn before main; the line after
// the share adds it (an empty program with and without the library).
void BM_SkinShareOfStartup(benchmark::State& state)
{
    auto display = open_display();
    if (!display) return state.SkipWithError("no Xvfb display");
    pid_t warm = -1;
    start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, warm);
    session().stop(warm);
    std::vector<double> skin, startup, machine, load, apply, library;
    for (auto _ : state) {
        pid_t client = -1;
        const double startup_ms = start_and_wait_for_map(display.get(), MARVOLI_CLIENT_PATH, client);
        session().stop(client);
        const SkinPhases phases = skin_start_in_fresh_process();
        if (startup_ms < 0) return state.SkipWithError("the window never mapped");
        if (phases.machine < 0) return state.SkipWithError("the skin engine did not load");
        skin.push_back(phases.total());
        machine.push_back(phases.machine);
        load.push_back(phases.load);
        apply.push_back(phases.apply);
        startup.push_back(startup_ms);
        library.push_back(run_to_exit_ms(MARVOLI_EMPTY_UNICORN_PATH) - run_to_exit_ms(MARVOLI_EMPTY_PATH));
    }
    const double skin_median = median(skin), startup_median = median(startup);
    const double skin_mean = std::accumulate(skin.begin(), skin.end(), 0.0) / skin.size();
    const double startup_mean = std::accumulate(startup.begin(), startup.end(), 0.0) / startup.size();
    state.counters["skin_ms"] = skin_median;
    state.counters["startup_ms"] = startup_median;
    state.counters["skin_share_pct"] = 100 * skin_median / startup_median;
    std::printf(
        "skin (machine + load + apply_skin) %.2f ms of client start-up %.1f ms (medians): %.1f %% "
        "(target <= 10 %%); means %.2f of %.1f ms: %.1f %%\n",
        skin_median, startup_median, 100 * skin_median / startup_median, skin_mean, startup_mean,
        100 * skin_mean / startup_mean);
    std::printf("  skin phases (medians): machine %.2f ms, engine load %.2f ms, apply_skin %.2f ms\n", median(machine),
                median(load), median(apply));
    const double with_library = skin_median + median(library);
    std::printf("  with libunicorn's load before main (%.2f ms): %.2f ms, %.1f %% of start-up\n", median(library),
                with_library, 100 * with_library / startup_median);
}
BENCHMARK(BM_SkinShareOfStartup)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
