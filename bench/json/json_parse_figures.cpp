// Time per parse of JsonDocument on the answers the client reads most and on
// the tree's costliest shapes, with no benchmark library, so that the same
// source runs as a Linux program and as a Windows program (under wine too) and
// the two sets of figures can be laid side by side.
//
//   json_parse_figures [seconds per case, default 0.5]
//
// Prints one line per case: the text's size, the time per parse-and-read, and
// the bytes parsed per second. Each case is warmed up first and then repeated
// for the given time; the fastest of five rounds is reported, the figure least
// disturbed by other work on the machine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/json/client_answers.h"
#include "bench/json/json_shapes.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> reads;  // paths read after each parse
};

// What every round leaves behind, so that no parse can be optimised away.
std::size_t observed = 0;

std::size_t parse_and_read(const Case& c)
{
    JsonDocument document;
    std::size_t seen = document.parse(c.text) ? 1 : 0;
    for (const std::string& path : c.reads) seen += document.get_text(path).size();
    return seen;
}

constexpr int parses_per_reading = 8;

// Nanoseconds per parse: the fastest of five rounds of about `seconds` / 5 each.
double nanoseconds_per_parse(const Case& c, double seconds)
{
    const auto round_length = std::chrono::duration<double>(seconds / 5);
    for (int i = 0; i < 3; ++i) observed += parse_and_read(c);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        long long count = 0;
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        // The clock is read once per batch: under wine a reading costs about 70 ns
        // (20 ns on Linux), a twentieth of a small answer's parse.
        while (now - start < round_length) {
            for (int i = 0; i < parses_per_reading; ++i) observed += parse_and_read(c);
            count += parses_per_reading;
            now = Clock::now();
        }
        const double each = std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(count);
        best = round == 0 ? each : std::min(best, each);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: json_parse_figures [seconds per case]\n");
        return 2;
    }
    std::vector<Case> cases = {
        {"login answer", utf8_to_gbk(std::string_view(client_answers::login_utf8())), {"code", "msg", "data.session"}},
        {"QR answer", utf8_to_gbk(std::string_view(client_answers::qr_utf8())), {"code", "msg", "data.qrCodeBase64"}},
    };
    for (const json_shapes::Shape& shape : json_shapes::all()) {
        cases.push_back({std::string(shape.name) + " 1 MB", shape.make(1 << 20), {}});
    }
    // A parse that fails measures the error path, not the parser.
    for (const Case& c : cases) {
        JsonDocument document;
        if (!document.parse(c.text)) {
            std::fprintf(stderr, "json_parse_figures: %s does not parse\n", c.name.c_str());
            return 1;
        }
    }

    std::printf("%-22s %10s %14s %10s\n", "case", "bytes", "ns per parse", "MB/s");
    for (const Case& c : cases) {
        const double nanoseconds = nanoseconds_per_parse(c, seconds);
        const double megabytes_per_second = static_cast<double>(c.text.size()) / nanoseconds * 1e9 / 1e6;
        std::printf("%-22s %10zu %14.0f %10.1f\n", c.name.c_str(), c.text.size(), nanoseconds, megabytes_per_second);
    }
    return observed == 0 ? 1 : 0;
}
