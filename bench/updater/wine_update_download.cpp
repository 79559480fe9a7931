// The updater's download on Windows, timed inside the process: the platform's
// own download into a staged file with the callback object moving a bar, the
// digest check and the replace. Prints "<bytes> <seconds>" on success.
//
//   wine_update_download URL TARGET SHA256

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/updater/counting_window.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/update_state.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: wine_update_download URL TARGET SHA256\n");
        return 2;
    }
    allocate_download_callback_methods();
    download_expectations = {argv[3], "", ""};
    CountingWindow window;
    const auto started = std::chrono::steady_clock::now();
    const bool done = download_file(argv[1], argv[2], &window, true) && window.last == 1000;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!done) return 1;
    std::error_code error;
    std::printf("%llu %.6f\n", static_cast<unsigned long long>(std::filesystem::file_size(argv[2], error)), seconds);
    return 0;
}
