// Runs the update worker once, as the updater's worker thread would, with a
// window that only prints what it is told: for tests that end the process
// while it works. Arguments: app-init URL, key, run directory, target name.

#include <cstdio>

#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/update_state.h"
#include "updater/update_window.h"

namespace {

class PrintingWindow : public UpdateWindow {
public:
    void set_caption(std::string_view text) override { print("caption", text); }
    void set_label(std::string_view text) override { print("label", text); }
    void set_progress_range(int, int) override {}
    void set_progress(int) override {}
    void message_box(std::string_view text) override { print("box", text); }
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
    allocate_download_callback_methods();
    PrintingWindow window;
    run_update(window);
    return 0;
}
