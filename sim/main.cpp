// marvoli-sim: serves every outside endpoint of the client on one address.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "sim/simulator.h"

int main(int argc, char** argv)
{
    SimOptions options;
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!parse_sim_options(args, options, error)) {
        std::cerr << "marvoli-sim: " << error << "\n";
        return 2;
    }
    if (options.show_help) {
        std::cout << sim_help_text();
        return 0;
    }
    if (!complete_sim_options(options, error)) {
        std::cerr << "marvoli-sim: " << error << "\n";
        return 2;
    }

    // The signals are taken by sigwait below; every thread started from here on
    // inherits the mask, so none of them is interrupted by them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // glibc hands the free memory at the top of a heap back to the system
    // (madvise) once 128 KiB are free there, and faults it in again at the
    // next request: under load that costs more than the answers. Keep up to
    // 64 MiB.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Every port may hold a thousand connections open; the usual soft limit
    // of descriptors is 1024 for the whole process.
    constexpr rlim_t wanted_descriptors = 8192;
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < wanted_descriptors) {
        descriptors.rlim_cur = std::min(descriptors.rlim_max, wanted_descriptors);
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    Simulator simulator(options);
    if (!simulator.start(error)) {
        std::cerr << "marvoli-sim: " << error << "\n";
        return 1;
    }
    if (!simulator.options().write_conf.empty() && !write_client_conf(simulator, error)) {
        std::cerr << "marvoli-sim: " << error << "\n";
        simulator.stop();
        return 1;
    }
    if (simulator.options().app_key_generated)
        std::cerr << "marvoli-sim: no key given; a random app key was made"
                  << (simulator.options().write_conf.empty() ? " (use --write-conf to hand it on)"
                                                             : " and written to the conf file")
                  << "\n";
    std::cout << simulator.ready_line() << std::endl;

    int received = 0;
    sigwait(&stop_signals, &received);
    std::cerr << "marvoli-sim: stopping on signal " << received << "\n";
    simulator.stop();
    return 0;
}
