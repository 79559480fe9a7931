// Runs the update worker once, as the updater's worker thread would, with a
// window that only prints what it is told: for tests that end the process
// while it works. Arguments: app-init URL, key, run directory, target name.
// Like the updater, it first removes what earlier runs left in the run
// directory and removes its unfinished download when it ends abruptly; SIGUSR1
// makes it quick_exit, as a closed window ends the updater.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/staging_cleanup.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

namespace {

class PrintingWindow : public UpdateWindow {
public:
    void set_caption(std::string_view text) override { print("caption", text); }
    void set_label(std::string_view text) override { print("label", text); }
    void set_progress_range(int, int) override {}
    void set_progress(int) override {}
    void set_received_bytes(std::uint64_t) override {}
    void message_box(std::string_view text) override { print("box", text); }
    bool ask(std::string_view text) override
    {
        print("question", text);
        return false;
    }
    void end_program() override { print("end", ""); }

private:
    static void print(const char* what, std::string_view text)
    {
        std::printf("%s %.*s\n", what, static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    app_init_url = argv[1];
    app_key = argv[2];
    run_directory = argv[3];
    target_name = argv[4];

    sigset_t quit;
    ::sigemptyset(&quit);
    ::sigaddset(&quit, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &quit, nullptr);  // every thread started from here on inherits it
    std::thread([quit] {
        int signal_number = 0;
        ::sigwait(&quit, &signal_number);
        std::quick_exit(0);
    }).detach();

    clean_up_download_leftovers(run_directory);
    allocate_download_callback_methods();
    PrintingWindow window;
    run_update(window);
    return 0;
}
