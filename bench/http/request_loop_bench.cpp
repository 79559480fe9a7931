// Sequential requests against one loopback HTTP server, so that the transports
// of two builds (Linux and Windows) can be compared on the same server:
// web_request and winhttp_request in turn, each answer then read as JSON.
//
//   request_loop_bench                    serves its own JSON answer on 127.0.0.1 and measures
//   request_loop_bench --serve PORT       only serves on 127.0.0.1:PORT, until a minute
//                                         passes without a request
//   request_loop_bench --url URL [COUNT]  measures against URL (COUNT requests per engine)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "common/http/web_request.h"
#include "common/http/winhttp_request.h"
#include "common/json/json_document.h"
#include "tests/http/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int default_request_count = 300;

// An answer of the size the services send: a status, a message and a short list.
std::string service_answer()
{
    std::string items;
    for (int item = 0; item < 12; ++item) {
        if (item > 0) {
            items += ',';
        }
        items += "{\"id\":";
        items += std::to_string(item);
        items += ",\"name\":\"item ";
        items += std::to_string(item);
        items += "\",\"price\":";
        items += std::to_string(item * 3.5);
        items += ",\"on\":true}";
    }
    return "{\"code\":0,\"msg\":\"ok\",\"data\":{\"kami\":\"K1-2345-6789\",\"expires\":1767225600,\"items\":[" + items +
           "]}}";
}

struct Figures {
    int requests = 0;
    int failures = 0;
    double request_seconds = 0;
    double parse_seconds = 0;
};

Figures measure(const std::function<Bytes()>& request, int count)
{
    Figures figures;
    for (int index = 0; index < count; ++index) {
        const Clock::time_point start = Clock::now();
        const Bytes body = request();
        const Clock::time_point received = Clock::now();
        JsonDocument document;
        const bool parsed = document.parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        const Clock::time_point done = Clock::now();
        figures.requests += 1;
        figures.failures += parsed ? 0 : 1;
        figures.request_seconds += std::chrono::duration<double>(received - start).count();
        figures.parse_seconds += std::chrono::duration<double>(done - received).count();
    }
    return figures;
}

void print(const char* engine, const Figures& figures)
{
    const double per_request_us = figures.request_seconds * 1e6 / figures.requests;
    std::printf("%-16s %5d requests  %8.1f us/request  %7.0f requests/s  JSON %6.1f us/answer  failed %d\n", engine,
                figures.requests, per_request_us, figures.requests / figures.request_seconds,
                figures.parse_seconds * 1e6 / figures.requests, figures.failures);
}

int run_against(const std::string& url, int count)
{
    std::printf("%d sequential GETs per engine of %s\n", count, url.c_str());
    // A first request of each engine opens what stays open (DLLs, the resolver) outside the figures.
    web_request(url);
    winhttp_request(url);
    const Figures web = measure([&] { return web_request(url); }, count);
    const Figures winhttp = measure([&] { return winhttp_request(url); }, count);
    print("web_request", web);
    print("winhttp_request", winhttp);
    return web.failures + winhttp.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string answer = json_answer(service_answer());
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) {
        LoopbackServer server(answer, "127.0.0.1", std::atoi(argv[2]));
        if (!server.listening()) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", argv[2]);
            return 1;
        }
        std::printf("serving %s/\n", server.base_url().c_str());
        std::fflush(stdout);
        for (std::size_t seen = 0;; seen = server.requests().size()) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            if (server.requests().size() == seen) {
                return 0;
            }
        }
    }
    if (argc >= 3 && std::strcmp(argv[1], "--url") == 0) {
        return run_against(argv[2], argc >= 4 ? std::atoi(argv[3]) : default_request_count);
    }
    LoopbackServer server(answer);
    return run_against(server.base_url() + "/api", default_request_count);
}
