#include "tests/ui/ui_display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ui/ui_toolkit.h"

namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

Bytes file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that could not be opened gives empty Bytes, not an error.
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

// fontconfig, under the toolkit's fonts, keeps what it loaded until the
// process ends; it is not this program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

XSession& test_display()
{
    static XSession session;
    return session;
}

std::string open_test_display()
{
    // Runs at the first call only; a failure is remembered and returned again, not retried.
    static const std::string failure = []() -> std::string {
        XSession& x = test_display();
        if (x.display().empty()) return "Xvfb did not start";
        ::setenv("DISPLAY", x.display().c_str(), 1);
        // DISPLAY has to be set by now, since the toolkit's connection is opened by that name.
        ui_start();
        fl_open_display();
        return fl_display != nullptr ? "" : "the toolkit could not open " + x.display();
    }();
    return failure;
}

void run_events_for(std::chrono::milliseconds duration)
{
    run_events_until([] { return false; }, duration);
}

bool run_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // Waits 10 ms at most, so a `done` that no event announces is still noticed soon; with 4
        // ms left it waits 4.
        Fl::wait(std::min(left, 0.01));
    }
    return true;
}

void handle_events_sent_so_far()
{
    XSync(fl_display, False);
    Fl::check();
}

void run_beside_events(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread helper([&] {
        work();
        done = true;
    });
    while (!done) Fl::wait(0.01);
    // The join also makes everything `work` wrote visible to the caller.
    helper.join();
}

std::string find_window(const std::string& x_class)
{
    std::string id;
    run_beside_events([&] {
        // --sync blocks until the window maps, which needs this thread's events. The anchors
        // demand the whole name: "picture" does not match "picture2".
        id = first_line(test_display().run("xdotool search --sync --onlyvisible --classname '^" + x_class + "$'", 20));
    });
    return id;
}

bool wait_for_popup(std::chrono::milliseconds limit)
{
    Display* display = XOpenDisplay(test_display().display().c_str());
    if (display == nullptr) return false;
    // A pop-up is a mapped top-level window that the window manager leaves alone.
    const auto popup_mapped = [display] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes{};
                found = XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.override_redirect &&
                        attributes.map_state == IsViewable;
            }
            XFree(children);
        }
        return found;
    };
    bool shown = false;
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         !(shown = popup_mapped()) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(display);
    return shown;
}

ScreenRect window_geometry(const std::string& window)
{
    ScreenRect rect;
    std::istringstream lines(test_display().run("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        // "WIDTH=240" splits at index 5 and gives 240; without output the rectangle stays all
        // zeros.
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") rect.x = value;
        if (name == "Y") rect.y = value;
        if (name == "WIDTH") rect.w = value;
        if (name == "HEIGHT") rect.h = value;
    }
    return rect;
}

void click(const std::string& window, int x, int y)
{
    test_display().run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                       " click 1");
}

RgbaImage capture(const std::string& name, const ScreenRect& area)
{
    const std::string folder = MARVOLI_SCREENSHOT_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name + ".png";
    // Without this, a failed import would hand back the picture of an earlier run.
    std::filesystem::remove(path, ignored);
    test_display().run("import -window root -crop " + std::to_string(area.w) + "x" + std::to_string(area.h) + "+" +
                           std::to_string(area.x) + "+" + std::to_string(area.y) + " +repage " + path,
                       30);
    return decode_png_rgba(file_bytes(path));
}
