// The JSON tree's memory per byte of text, JsonDocument against nlohmann/json,
// in one run: for every shape of json_shapes.h both probe programs
// (json_memory_probe.cpp, built once per parser) parse a text of the same size in
// a fresh process each. Prints, per shape, the peak resident memory while the
// document was parsed and alive and what stayed held after it was destroyed,
// each as bytes and as a multiple of the text's size.
//
// Usage: json_memory_bench [megabytes per text, default 20]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/json/json_shapes.h"

namespace {

struct Figures {
    bool ok = false;
    double text_bytes = 0;
    double peak_bytes = 0;
    double held_bytes = 0;
};

Figures run_probe(const char* probe, std::string_view shape, const std::string& megabytes)
{
    const std::string command = std::string(probe) + " " + std::string(shape) + " " + megabytes;
    Figures figures;
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) return figures;
    char name[64];
    long long text = 0, items = 0, peak = 0, held = 0;
    const int read = std::fscanf(output, "%63s %lld %lld %lld %lld", name, &text, &items, &peak, &held);
    const int status = ::pclose(output);
    if (read != 5 || status != 0) return figures;
    figures = {true, static_cast<double>(text), static_cast<double>(peak), static_cast<double>(held)};
    return figures;
}

void print_figures(const Figures& figures)
{
    if (!figures.ok) {
        std::printf(" %35s", "failed");
        return;
    }
    const double mib = 1024.0 * 1024.0;
    std::printf(" %7.0f MiB %5.1fx %7.1f MiB %5.2fx", figures.peak_bytes / mib, figures.peak_bytes / figures.text_bytes,
                figures.held_bytes / mib, figures.held_bytes / figures.text_bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string megabytes = argc > 1 ? argv[1] : "20";
    std::printf("JSON tree memory for texts of %s MiB: peak while parsed and alive, held after destruction\n",
                megabytes.c_str());
    std::printf("%-14s | %-35s | %-35s | %s\n", "shape", "nlohmann: peak, held", "JsonDocument: peak, held",
                "peak nlohmann/JsonDocument");
    for (const json_shapes::Shape& shape : json_shapes::all()) {
        const Figures peer = run_probe(MARVOLI_JSON_PROBE_PEER, shape.name, megabytes);
        const Figures current = run_probe(MARVOLI_JSON_PROBE_CURRENT, shape.name, megabytes);
        std::printf("%-14s |", std::string(shape.name).c_str());
        print_figures(peer);
        std::printf(" |");
        print_figures(current);
        if (peer.ok && current.ok && current.peak_bytes > 0) {
            std::printf(" | %5.1f", peer.peak_bytes / current.peak_bytes);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
