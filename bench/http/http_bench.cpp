// Sequential GETs of a 1 KB answer from a loopback server (cpp-httplib in this
// process): web_request with a fresh session per call against a bare libcurl
// easy handle created per request, in the same run, and winhttp_request's rate.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/http/web_request.h"
#include "common/http/winhttp_request.h"

namespace {

// Passed to Iterations(), so each round times the same 2000 requests per benchmark instead of a
// count the library picks from the speed.
constexpr int requests_per_run = 2000;

// The constructor returns only once the server is accepting, so a caller can use url straight
// away. Binding comes before the thread starts because the port has to be known to build url.
struct LoopbackHttpServer {
    LoopbackHttpServer()
    {
        server.Get("/kb", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(1024, 'k'), "application/octet-stream");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waiting here also protects the destructor: stop() acts on a running server, and join()
        // returns only after the listening loop has ended.
        while (!server.is_running()) {
            std::this_thread::yield();
        }
        url = "http://127.0.0.1:" + std::to_string(port) + "/kb";
    }
    ~LoopbackHttpServer()
    {
        server.stop();
        thread.join();
    }
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string url;
};

// Started by the first call and shared by all benchmarks and rounds; its destructor stops and
// joins the thread at program exit.
LoopbackHttpServer& loopback_server()
{
    static LoopbackHttpServer server;
    return server;
}

// libcurl may call this several times for one body, hence the append. Returning anything other
// than size * count would make the transfer fail with a write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct CurlEasyCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

void BM_WebRequest(benchmark::State& state)
{
    const std::string& url = loopback_server().url;
    for (auto _ : state) {
        const Bytes body = web_request(url);
        if (body.size() != 1024) {
            state.SkipWithError("web_request did not get the 1 KB answer");
            break;
        }
    }
}

void BM_BareCurlEasyHandle(benchmark::State& state)
{
    const std::string& url = loopback_server().url;
    for (auto _ : state) {
        std::string body;
        // Made and cleaned up inside the timed loop, so no connection is kept for the next
        // iteration and each request pays for its own connect.
        const std::unique_ptr<CURL, CurlEasyCleanup> curl(curl_easy_init());
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(curl.get());
        if (code != CURLE_OK || body.size() != 1024) {
            state.SkipWithError("bare curl did not get the 1 KB answer");
            break;
        }
    }
}

void BM_WinHttpRequest(benchmark::State& state)
{
    const std::string& url = loopback_server().url;
    for (auto _ : state) {
        const Bytes body = winhttp_request(url);
        if (body.size() != 1024) {
            state.SkipWithError("winhttp_request did not get the 1 KB answer");
            break;
        }
    }
    // kIsRate divides the count by the elapsed time: 2000 iterations in 0.5 s show as 4000
    // requests/s.
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Real time is needed because much of a request is spent waiting for the server thread, which the
// benchmark thread's CPU time would leave out.
BENCHMARK(BM_WebRequest)->Iterations(requests_per_run)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareCurlEasyHandle)->Iterations(requests_per_run)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WinHttpRequest)->Iterations(requests_per_run)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps each benchmark's best real time per request over the rounds, so that the
// ratio printed at the end is not skewed by a burst of load on a shared machine.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The accumulated time is in seconds for the whole run: 0.3 s over 2000 iterations
            // gives 0.00015, or 150 us per request.
            const double per_request = run.real_accumulated_time / static_cast<double>(run.iterations);
            // function_name is the bare name without the iterations and real_time suffixes, which
            // is what main looks up. emplace keeps an existing entry, so a later round replaces it
            // only when faster.
            auto [entry, added] = best_seconds_per_request.emplace(run.run_name.function_name, per_request);
            if (!added && per_request < entry->second) {
                entry->second = per_request;
            }
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best_seconds_per_request;
};

}  // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    // Proxy variables of the environment would send the bare handle elsewhere.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    benchmark::Initialize(&argc, argv);
    loopback_server();
    // Rounds run the three benchmarks in turn, so load that comes and goes hits all of them.
    constexpr int rounds = 5;
    // Lives outside the loop so that the best times carry over from round to round.
    RecordingReporter reporter;
    for (int round = 0; round < rounds; ++round) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }

    const auto& times = reporter.best_seconds_per_request;
    const auto web = times.find("BM_WebRequest");
    const auto bare = times.find("BM_BareCurlEasyHandle");
    const auto winhttp = times.find("BM_WinHttpRequest");
    // A benchmark filter on the command line can leave either entry out, and then no ratio is
    // printed.
    if (web != times.end() && bare != times.end() && bare->second > 0) {
        std::printf(
            "web_request / bare curl, best time per request of %d rounds: %.1f us / %.1f us"
            " = %.3f (target <= 1.2)\n",
            rounds, web->second * 1e6, bare->second * 1e6, web->second / bare->second);
    }
    if (winhttp != times.end() && winhttp->second > 0) {
        std::printf("winhttp_request: %.0f requests/s (best round)\n", 1.0 / winhttp->second);
    }
    benchmark::Shutdown();
    return 0;
}
