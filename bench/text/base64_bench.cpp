// base64_decode of a 40 KB QR payload with a no-op message-pump hook installed, against a
// plain table decoder without any hook, in the same run. Prints both rates and their ratio.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/base/base64.h"

namespace {

// Both directions use this one table: the payload generator maps a 6-bit value to its character,
// and plain_table_decode inverts it.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 30 KB of pseudo-random image bytes -> 40 KB of base64, the size of a QR answer's payload.
const std::string& qr_payload()
{
    // Built once, on the first call. That call is main's comparison of the two decoders, so the
    // cost of generating the text falls outside every timed loop.
    static const std::string payload = [] {
        // The fixed seed gives the same payload on every run, which keeps rates from different
        // runs comparable.
        std::mt19937 random(42);
        std::string text;
        // Each step stands for three bytes and adds four characters: 30720 / 3 = 10240 steps, so
        // 40960 characters. As 30720 divides by three, the payload carries no '=' padding.
        for (int i = 0; i < 30 * 1024; i += 3) {
            const std::uint32_t word = random() & 0xFFFFFF;
            // Takes the highest six bits first, as base64 orders them: the word 0x4D616E gives 19,
            // 22, 5 and 46, which is "TWFu".
            for (int shift = 18; shift >= 0; shift -= 6) text.push_back(alphabet[(word >> shift) & 63]);
        }
        return text;
    }();
    return payload;
}

// The reference: an ordinary lookup-table decoder for well-formed, padded input.
Bytes plain_table_decode(std::string_view text)
{
    // Characters outside the alphabet keep the value 0. '=' therefore adds only zero bits to its
    // group, and the bytes it stands for are cut off at the end.
    static const std::array<std::uint8_t, 256> values = [] {
        std::array<std::uint8_t, 256> table{};
        for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
        return table;
    }();
    // Sized for unpadded text, 40960 / 4 * 3 = 30720 bytes, so the loop can write by index without
    // growing the buffer.
    Bytes out(text.size() / 4 * 3);
    std::size_t o = 0;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        const std::uint32_t word = (values[static_cast<unsigned char>(text[i])] << 18) |
                                   (values[static_cast<unsigned char>(text[i + 1])] << 12) |
                                   (values[static_cast<unsigned char>(text[i + 2])] << 6) |
                                   values[static_cast<unsigned char>(text[i + 3])];
        // The casts keep only the low eight bits, so no masks are needed: 0x4D616E yields 0x4D,
        // 0x61 and 0x6E.
        out[o++] = static_cast<std::uint8_t>(word >> 16);
        out[o++] = static_cast<std::uint8_t>(word >> 8);
        out[o++] = static_cast<std::uint8_t>(word);
    }
    // Each trailing '=', two at most, means one byte less: "TQ==" first decodes to 4D 00 00 and is
    // then cut to the single byte 4D.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    out.resize(out.size() - padding);
    return out;
}

void no_op_pump() {}

void BM_Base64DecodeWithPumpHook(benchmark::State& state)
{
    const std::string& payload = qr_payload();
    // Set and cleared outside the timed loop. Clearing matters because BM_Base64DecodeNoHook calls
    // the same base64_decode and must find no hook.
    set_message_pump_hook(&no_op_pump);
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the decode.
    for (auto _ : state) benchmark::DoNotOptimize(base64_decode(payload));
    set_message_pump_hook(nullptr);
    // Counts the base64 characters read, not the bytes decoded. The library derives from it the
    // bytes_per_second counter that RateRecorder picks up.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_Base64DecodeWithPumpHook);

void BM_Base64DecodeNoHook(benchmark::State& state)
{
    const std::string& payload = qr_payload();
    for (auto _ : state) benchmark::DoNotOptimize(base64_decode(payload));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_Base64DecodeNoHook);

void BM_PlainTableDecode(benchmark::State& state)
{
    const std::string& payload = qr_payload();
    for (auto _ : state) benchmark::DoNotOptimize(plain_table_decode(payload));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_PlainTableDecode);

// Keeps each benchmark's rate (bytes of payload per second) for the summary.
class RateRecorder : public benchmark::ConsoleReporter {
public:
    RateRecorder() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table; the recording comes on top of it.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto counter = run.counters.find("bytes_per_second");
            if (counter == run.counters.end()) continue;
            // With repetitions the median stands for the benchmark; otherwise the one run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // Keyed by the bare function name, which main looks up. With repetitions the single
            // runs are stored too, until the median, reported after them, overwrites the entry.
            rates[run.run_name.function_name] = counter->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv)
{
    // Rates are worth comparing only if both decoders produce the same bytes, so a mismatch ends
    // the program before anything is timed.
    if (base64_decode(qr_payload()) != plain_table_decode(qr_payload())) {
        std::fprintf(stderr, "the two decoders disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    // A benchmark left out by a filter has no entry, and operator[] then yields 0. The check below
    // skips the summary if either side of the ratio is missing.
    const double hooked = recorder.rates["BM_Base64DecodeWithPumpHook"];
    const double unhooked = recorder.rates["BM_Base64DecodeNoHook"];
    const double plain = recorder.rates["BM_PlainTableDecode"];
    if (hooked > 0 && plain > 0) {
        char summary[512];
        std::snprintf(summary, sizeof summary,
                      "\nbase64_decode, 40 KB payload, no-op pump hook: %.0f MB/s (target >= 300)\n"
                      "base64_decode, 40 KB payload, no hook:         %.0f MB/s\n"
                      "plain table decoder, no hook:                  %.0f MB/s\n"
                      "plain / hooked ratio: %.2f (target <= 2.00; MB = 10^6 bytes of base64 text)\n",
                      hooked / 1e6, unhooked / 1e6, plain / 1e6, plain / hooked);
        std::cout << summary << std::flush;
    }
    return 0;
}
