// A second updater process for the tests on Windows. "args" prints the
// arguments the updater takes from the platform's command line, one per line
// between brackets; "download URL TARGET" downloads as the updater's worker
// does, until it ends or is killed. Copied in place of the client and started
// without an argument, it plays the client that the updater starts: it writes
// "client-started.txt" beside itself with its MARVOLI_SKIP_UPDATE value. With
// "run" it plays a client that is still running: it writes "running.txt" and
// runs until "stop.txt" appears beside it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process/native_command_line.h"
#include "updater/command_line.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"

int main(int argc, char** argv)
{
    if (argc == 1 || (argc == 2 && argv[1][0] == '\0')) {
        const char* skip = std::getenv("MARVOLI_SKIP_UPDATE");
        std::ofstream(std::filesystem::path(argv[0]).parent_path() / "client-started.txt")
            << (skip != nullptr ? skip : "(unset)");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "run") == 0) {
        const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
        std::ofstream(folder / "running.txt") << "running";
        while (!std::filesystem::exists(folder / "stop.txt"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "args") == 0) {
        for (const std::string& argument : command_line_arguments(native_command_line().value_or("")))
            std::printf("[%s]\n", argument.c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "download") == 0) {
        allocate_download_callback_methods();
        return download_file(argv[2], argv[3], nullptr, false) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: update_probe args ... | download URL TARGET | run\n");
    return 2;
}
