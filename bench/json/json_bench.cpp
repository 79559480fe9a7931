// JsonDocument against nlohmann::json on the two answers the client reads most:
// a small login answer and a QR answer carrying a 40 KB data URL. Each side
// parses the answer and reads three members as GBK texts (JsonDocument takes
// the answer as a GBK text and returns GBK; nlohmann reads the UTF-8 answer and
// its results are converted with utf8_to_gbk). Prints the time ratios.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/json/client_answers.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"

namespace {

struct Answer {
    std::string utf8;
    std::string gbk;
    const char* member;  // the third member read
};

const Answer& login()
{
    static const Answer answer{client_answers::login_utf8(),
                               utf8_to_gbk(std::string_view(client_answers::login_utf8())), "session"};
    return answer;
}

const Answer& qr()
{
    static const Answer answer{client_answers::qr_utf8(), utf8_to_gbk(std::string_view(client_answers::qr_utf8())),
                               "qrCodeBase64"};
    return answer;
}

void run_ours(benchmark::State& state, const Answer& answer)
{
    const std::string third = std::string("data.") + answer.member;
    for (auto _ : state) {
        JsonDocument document;
        bool ok = document.parse(answer.gbk);
        std::string code = document.get_text("code");
        std::string msg = document.get_text("msg");
        std::string member = document.get_text(third);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(code.data());
        benchmark::DoNotOptimize(msg.data());
        benchmark::DoNotOptimize(member.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.gbk.size()));
}

// A member as a GBK text the way a caller of nlohmann would read it: texts as
// they are, numbers in their JSON form, missing members empty.
std::string nlohmann_text(const nlohmann::json& node, const char* name)
{
    if (!node.is_object()) return {};
    auto found = node.find(name);
    if (found == node.end() || found->is_null()) return {};
    if (found->is_string()) return utf8_to_gbk(std::string_view(found->get_ref<const std::string&>()));
    return utf8_to_gbk(std::string_view(found->dump()));
}

void run_nlohmann(benchmark::State& state, const Answer& answer)
{
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(answer.utf8, nullptr, false);
        bool ok = !json.is_discarded();
        std::string code = nlohmann_text(json, "code");
        std::string msg = nlohmann_text(json, "msg");
        std::string member =
            json.is_object() && json.contains("data") ? nlohmann_text(json["data"], answer.member) : "";
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(code.data());
        benchmark::DoNotOptimize(msg.data());
        benchmark::DoNotOptimize(member.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.utf8.size()));
}

// nlohmann alone, its results left in UTF-8: how the two readers compare
// without the code-page conversion, which dominates on the QR answer.
void run_nlohmann_utf8(benchmark::State& state, const Answer& answer)
{
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(answer.utf8, nullptr, false);
        std::string code = json["code"].dump();
        std::string msg = json["msg"].get<std::string>();
        std::string member = json["data"][answer.member].get<std::string>();
        benchmark::DoNotOptimize(code.data());
        benchmark::DoNotOptimize(msg.data());
        benchmark::DoNotOptimize(member.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.utf8.size()));
}

void BM_JsonDocument_Login(benchmark::State& state) { run_ours(state, login()); }
void BM_Nlohmann_Login(benchmark::State& state) { run_nlohmann(state, login()); }
void BM_JsonDocument_Qr(benchmark::State& state) { run_ours(state, qr()); }
void BM_Nlohmann_Qr(benchmark::State& state) { run_nlohmann(state, qr()); }

void BM_NlohmannUtf8_Login(benchmark::State& state) { run_nlohmann_utf8(state, login()); }
void BM_NlohmannUtf8_Qr(benchmark::State& state) { run_nlohmann_utf8(state, qr()); }

BENCHMARK(BM_JsonDocument_Login);
BENCHMARK(BM_Nlohmann_Login);
BENCHMARK(BM_NlohmannUtf8_Login);
BENCHMARK(BM_JsonDocument_Qr);
BENCHMARK(BM_Nlohmann_Qr);
BENCHMARK(BM_NlohmannUtf8_Qr);

// Console output plus the time per iteration of every run, for the ratios.
class TimeRecorder : public benchmark::ConsoleReporter {
public:
    TimeRecorder() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            real_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpu_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> real_times;
    std::map<std::string, double> cpu_times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Both sides must read the same values, or the comparison means nothing.
    {
        JsonDocument document;
        document.parse(qr().gbk);
        nlohmann::json json = nlohmann::json::parse(qr().utf8);
        if (document.get_text("data.qrCodeBase64") !=
                utf8_to_gbk(std::string_view(json["data"]["qrCodeBase64"].get<std::string>())) ||
            document.get_text("msg") != utf8_to_gbk(std::string_view(json["msg"].get<std::string>()))) {
            std::fprintf(stderr, "json_bench: the two readers disagree\n");
            return 1;
        }
    }
    std::printf("login answer: %zu bytes UTF-8 (%zu GBK); QR answer: %zu bytes\n", login().utf8.size(),
                login().gbk.size(), qr().utf8.size());

    TimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    // Real time is what a user waits; CPU time is steadier on a busy machine.
    auto ratio = [&](const char* name, const char* ours, const char* theirs, const char* theirs_label,
                     const char* target) {
        if (!recorder.real_times.count(ours) || !recorder.real_times.count(theirs)) return;
        double ours_real = recorder.real_times[ours], theirs_real = recorder.real_times[theirs];
        double ours_cpu = recorder.cpu_times[ours], theirs_cpu = recorder.cpu_times[theirs];
        std::printf(
            "%s: JsonDocument %.0f ns (cpu %.0f), %s %.0f ns (cpu %.0f); %s / JsonDocument = %.2f (cpu %.2f)%s\n", name,
            ours_real, ours_cpu, theirs_label, theirs_real, theirs_cpu, theirs_label, theirs_real / ours_real,
            theirs_cpu / ours_cpu, target);
    };
    ratio("login answer", "BM_JsonDocument_Login", "BM_Nlohmann_Login", "nlohmann", ", target >= 1.00");
    ratio("QR answer", "BM_JsonDocument_Qr", "BM_Nlohmann_Qr", "nlohmann", ", target >= 1.00");
    ratio("login answer", "BM_JsonDocument_Login", "BM_NlohmannUtf8_Login", "nlohmann-utf8", " (no GBK conversion)");
    ratio("QR answer", "BM_JsonDocument_Qr", "BM_NlohmannUtf8_Qr", "nlohmann-utf8", " (no GBK conversion)");
    return 0;
}
