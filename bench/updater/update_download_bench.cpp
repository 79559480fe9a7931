// A large update file from marvoli-sim on loopback, fetched in turns by the
// updater's download (download_file with the progress callback moving a bar)
// and by `curl -s -o`, each as a process of its own. Prints each run's wall
// and CPU seconds, the medians and the ratios updater / curl.
//
//   update_download_bench [MEGABYTES=256] [ROUNDS=5]

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/updater/counting_window.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"

extern char** environ;

namespace {

// Both in seconds: wall is elapsed time, cpu is user plus system time of the child.
struct Figures {
    double wall = 0, cpu = 0;
};

// Joins the two parts of a timeval: 1 s and 250000 us give 1.25.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Waits for the child and reads the kernel's accounting of it.
Figures finish(pid_t child, std::chrono::steady_clock::time_point started, bool& ok)
{
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // A child killed by a signal counts as failed, just like one with a non-zero exit code.
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The clock is read after wait4 has returned, so wall time includes the child's start and exit
    // as well as the transfer.
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

Figures run_curl(const std::string& url, const std::string& path, bool& ok)
{
    // The argument array holds pointers into these strings, so they must stay alive and unchanged
    // until the spawn call is done.
    std::vector<std::string> words{"curl", "-s", "-o", path, url};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Started before the spawn, as run_updater_download starts its clock before the fork, so both
    // sides pay for creating their process.
    const auto started = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (::posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        ok = false;
        return {};
    }
    return finish(child, started, ok);
}

Figures run_updater_download(const std::string& url, const std::string& path, bool& ok)
{
    const auto started = std::chrono::steady_clock::now();
    // A child of its own lets wait4 report the CPU time of this one download, apart from the
    // benchmark's and earlier rounds'.
    const pid_t child = ::fork();
    if (child == 0) {
        allocate_download_callback_methods();
        CountingWindow window;
        // CountingWindow keeps the last bar position. Requiring 1000 makes a download that did not
        // drive the bar to that position count as failed.
        const bool done = download_file(url, path, &window, true) && window.last == 1000;
        ::_exit(done ? 0 : 1);
    }
    return finish(child, started, ok);
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/marvoli-update-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    {
        // The enclosing block closes the stream, so the whole file is written out before the
        // simulator is started on it.
        std::ofstream file(folder + "/new-build", std::ios::binary);
        std::mt19937_64 generator(1);
        // 131072 words of 8 bytes are 1048576 bytes, so each turn of the loop below writes one
        // megabyte in the binary sense.
        std::vector<std::uint64_t> block(1 << 17);
        for (long written = 0; written < megabytes; ++written) {
            // Refilled for every block, so the file does not repeat itself; the fixed seed still
            // makes it the same on every run.
            for (auto& word : block) word = generator();
            file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }

    // The simulator, on a loopback address of its own; its ready line names the app port.
    int out[2];
    // Carries the simulator's standard output back here, where its first line is read.
    if (::pipe(out) != 0) return 1;
    std::vector<std::string> words{MARVOLI_SIM_PATH,
                                   "--bind",
                                   "127.0.22.1",
                                   "--http-port",
                                   "0",
                                   "--https-port",
                                   "0",
                                   "--star-port",
                                   "0",
                                   "--piggy-port",
                                   "0",
                                   "--panda-port",
                                   "0",
                                   "--state-dir",
                                   folder + "/state",
                                   "--request-log",
                                   "none",
                                   "--update-file",
                                   folder + "/new-build"};
    std::vector<char*> sim_argv;
    for (auto& word : words) sim_argv.push_back(word.data());
    sim_argv.push_back(nullptr);
    // In the child, the pipe's write end becomes descriptor 1 before the simulator runs.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t sim = -1;
    if (::posix_spawn(&sim, sim_argv[0], &actions, nullptr, sim_argv.data(), environ) != 0) return 1;
    ::close(out[1]);
    // Read bytewise up to the first newline. The parent's write end is closed by now, so if the
    // simulator exits without a line, read reports end of file instead of blocking.
    std::string line;
    char byte;
    while (line.find('\n') == std::string::npos && ::read(out[0], &byte, 1) == 1) line += byte;
    const auto app = line.find("app=");
    if (app == std::string::npos) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    // Skips the four characters of "app=" and stops before the next space: in "app=X star=Y" the
    // space is at 5, and 5 - 0 - 4 = 1 character, "X".
    const std::string url = line.substr(app + 4, line.find(' ', app) - app - 4) + "/update/file";

    std::printf("%ld MB from %s, %d rounds, updater and curl in turns\n", megabytes, url.c_str(), rounds);
    std::vector<double> updater_wall, updater_cpu, curl_wall, curl_cpu;
    bool all_ok = true;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms up and is not counted
        bool updater_ok = false, curl_ok = false;
        // Taking turns within a round spreads slow changes in machine load over both programs.
        const Figures updater = run_updater_download(url, folder + "/by-updater", updater_ok);
        const Figures curl = run_curl(url, folder + "/by-curl", curl_ok);
        // Failures add up over the run, the warm-up included, and decide the exit code.
        all_ok = all_ok && updater_ok && curl_ok;
        std::printf("%s updater %.3f s wall %.3f s cpu | curl %.3f s wall %.3f s cpu%s\n",
                    round == 0 ? "warm-up" : "round  ", updater.wall, updater.cpu, curl.wall, curl.cpu,
                    updater_ok && curl_ok ? "" : "  (a download failed)");
        if (round == 0) continue;
        updater_wall.push_back(updater.wall);
        updater_cpu.push_back(updater.cpu);
        curl_wall.push_back(curl.wall);
        curl_cpu.push_back(curl.cpu);
    }
    const double mb = static_cast<double>(megabytes);
    // Throughput is size over time, so the size cancels and the ratio is curl's time over the
    // updater's: 1.8 s against 2.0 s gives 0.90.
    std::printf("median throughput: updater %.1f MB/s, curl %.1f MB/s, ratio %.2f (target >= 0.9)\n",
                mb / median(updater_wall), mb / median(curl_wall), median(curl_wall) / median(updater_wall));
    // The other way up from the throughput ratio: updater over curl, so lower is better here.
    std::printf("median cpu: updater %.3f s, curl %.3f s, ratio %.2f (target <= 1.2)\n", median(updater_cpu),
                median(curl_cpu), median(updater_cpu) / median(curl_cpu));
    std::fflush(stdout);

    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    // With an error code remove_all does not throw on a file-system error, so a failed clean-up
    // leaves the exit code to the downloads.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return all_ok ? 0 : 1;
}
