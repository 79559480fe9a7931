#include "tests/client/client_on_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would clash with the names above.
#include <X11/Xlib.h>

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

Bytes file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string file_text(const std::string& path)
{
    const Bytes bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A file of this test program's own for each client's error output.
std::string new_error_file()
{
    static std::atomic<int> count{0};
    return screenshot_folder() + "/client-errors-" + std::to_string(::getpid()) + "-" + std::to_string(count++) +
           ".txt";
}

// A /proc file of a process that may end while it is read (the read then
// fails, with ESRCH): what could be read, empty when nothing could.
std::string process_file_text(const std::string& path)
{
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return text;
}

// The process group of a process in /proc/<pid>/stat (the fifth field, after the name in parentheses).
pid_t process_group_of(const std::string& stat)
{
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0, group = -1;
    fields >> state >> parent >> group;
    return group;
}

}  // namespace

const char* windows_client() { return std::getenv("MARVOLI_WINDOWS_CLIENT"); }

DisplayedProgram client_program()
{
    return {windows_client() != nullptr ? windows_client() : MARVOLI_CLIENT_PATH, {}, "marvoli", "Marvoli - "};
}

DisplayedProgram updater_program(const std::string& folder, const std::string& caption)
{
    namespace fs = std::filesystem;
    // The Windows build keeps its updater in updater/, beside its client's folder.
    const fs::path built = windows_client() != nullptr
                               ? fs::path(windows_client()).parent_path().parent_path() / "updater" / "update.exe"
                               : fs::path(MARVOLI_UPDATER_PATH);
    const fs::path copy = fs::path(folder) / built.filename();
    std::error_code ignored;
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing, ignored);
    return {copy.string(), {"marvoli"}, "update", caption};
}

std::string screenshot_folder()
{
    const std::string folder = MARVOLI_SCREENSHOT_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

ClientOnDisplay::ClientOnDisplay(const std::map<std::string, std::string>& environment, bool wait_for_window,
                                 DisplayedProgram program)
    : displayed_(std::move(program)), under_wine_(windows_client() != nullptr)
{
    if (x_.display().empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> command{displayed_.path};
    if (under_wine()) {
        // A prefix of the build's own unless one is given: never the user's.
        ::setenv("WINEPREFIX", (screenshot_folder() + "/../wine-prefix").c_str(), 0);
        command = {"/bin/bash", MARVOLI_WINE_RUN, displayed_.path};
    }
    command.insert(command.end(), displayed_.arguments.begin(), displayed_.arguments.end());
    // A sanitizer build of the client reports at its end what fontconfig (under
    // the toolkit's fonts) keeps until the process ends: not the client's leaks.
    const std::string suppressions = screenshot_folder() + "/client-leak-suppressions.txt";
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    const char* leak_options = std::getenv("LSAN_OPTIONS");
    ::setenv("LSAN_OPTIONS",
             ((leak_options != nullptr ? std::string(leak_options) + ":" : "") +
              "print_suppressions=0:suppressions=" + suppressions)
                 .c_str(),
             1);
    error_file_ = new_error_file();
    command_ = command;
    program_ = x_.start(command, error_file_);
    if (program_ <= 0) {
        failure_ = "the client did not start";
        return;
    }
    if (wait_for_window) find_window();
}

bool ClientOnDisplay::find_window()
{
    // Wine's first start in a new prefix sets it up first, which takes some seconds.
    window_ = visible_window_named(displayed_.caption, 90);
    if (window_.empty()) {
        failure_ = "the " + displayed_.stem + " window never mapped";
        return false;
    }
    std::istringstream geometry(x_.run("xdotool getwindowgeometry --shell " + window_));
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) origin_.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) origin_.y = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) size_.x = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) size_.y = std::stoi(line.substr(7));
    }
    return true;
}

void ClientOnDisplay::click(ScreenPoint at)
{
    x_.run("xdotool mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
           " click 1");
}

void ClientOnDisplay::focus_for_keys()
{
    // Without a window manager the keys go to the window with the X focus (wine
    // takes them only there), else to the one under the pointer.
    x_.run("xdotool windowfocus --sync " + window_);
}

void ClientOnDisplay::type(const std::string& text)
{
    focus_for_keys();
    x_.run("xdotool type --delay 20 '" + text + "'");
}

void ClientOnDisplay::key(const std::string& keys)
{
    focus_for_keys();
    x_.run("xdotool key --delay 50 " + keys);
}

std::string ClientOnDisplay::shown_message_box() const
{
    // Every window of the program has the same class under wine, and the
    // toolkit gives the updater's boxes its window's: the box is the other visible one.
    const std::string classes = under_wine() ? class_pattern() : "'^(message|" + displayed_.stem + ")$'";
    std::istringstream windows(x_.run("xdotool search --onlyvisible --classname " + classes));
    for (std::string id; std::getline(windows, id);)
        if (!id.empty() && id != window_) return id;
    return {};
}

std::string ClientOnDisplay::find_message_box()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (std::string box = shown_message_box(); !box.empty()) return box;
        x_.run("sleep 0.2");
    }
    return {};
}

void ClientOnDisplay::close_message_box(const std::string& box)
{
    // Without a window manager wine takes keys only for the window that has the X focus.
    if (under_wine()) x_.run("xdotool windowfocus --sync " + box);
    x_.run("xdotool key --window " + box + " Return");
}

void ClientOnDisplay::decline_question(const std::string& box)
{
    // Escape is "否" in the toolkit's question; a Windows question box has no
    // Cancel for Escape: Tab moves from "是" to "否", which Space presses.
    if (under_wine()) x_.run("xdotool windowfocus --sync " + box);
    x_.run("xdotool key --delay 100 --window " + box + (under_wine() ? " Tab space" : " Escape"));
}

RgbaImage ClientOnDisplay::screenshot(const std::string& name)
{
    const std::string path = screenshot_folder() + "/" + name + ".png";
    x_.run("import -window root " + path, 30);
    return decode_png_rgba(file_bytes(path));
}

std::string ClientOnDisplay::capture(const std::string& name, int left, int top, int width, int height)
{
    const std::string path = screenshot_folder() + "/" + name + ".png";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    x_.run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
               std::to_string(origin_.x + left) + "+" + std::to_string(origin_.y + top) + " +repage " + path,
           30);
    return path;
}

void ClientOnDisplay::close_window()
{
    Display* display = XOpenDisplay(x_.display().c_str());
    if (display == nullptr || window_.empty()) return;
    const auto target = static_cast<::Window>(std::stoul(window_));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &event);
    XCloseDisplay(display);  // sends what is queued
}

std::optional<int> ClientOnDisplay::wait_for_exit(std::chrono::milliseconds limit)
{
    return x_.wait_for_end(program_, limit);
}

std::string ClientOnDisplay::error_output() const { return file_text(error_file_); }

std::string ClientOnDisplay::foreign_error_output() const
{
    std::string others;
    std::istringstream lines(error_output());
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("marvoli: ")) others += line + "\n";
    return others;
}

bool ClientOnDisplay::program_left_running() const
{
    // The client runs in a process group of its own (XSession); wine's process for
    // marvoli.exe is the one started, or one of its group.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (process_group_of(process_file_text(entry.path() / "stat")) != program_) continue;
        const std::string command = process_file_text(entry.path() / "cmdline");
        if (command.find(displayed_.stem) != std::string::npos) return true;
    }
    return false;
}

std::string ClientOnDisplay::class_pattern() const
{
    // Wine names every window of a program after the program file.
    return "'^" + displayed_.stem + (under_wine() ? "\\.exe$'" : "$'");
}

std::optional<int> ClientOnDisplay::start_again(std::chrono::milliseconds limit)
{
    const pid_t second = x_.start(command_, new_error_file());
    if (second <= 0) return std::nullopt;
    return x_.wait_for_end(second, limit);
}

void ClientOnDisplay::start_anew(const std::map<std::string, std::string>& environment)
{
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    window_.clear();
    error_file_ = new_error_file();
    program_ = x_.start(command_, error_file_);
    if (program_ <= 0) failure_ = "the client did not start";
}

std::string ClientOnDisplay::cover_window()
{
    const std::string geometry = std::to_string(size_.x) + "x" + std::to_string(size_.y) + "+" +
                                 std::to_string(origin_.x) + "+" + std::to_string(origin_.y);
    // Under wine a Windows program's window, since wine stacks its own windows.
    if (under_wine()) {
        if (x_.start({"/bin/bash", MARVOLI_WINE_RUN, "notepad"}) <= 0) return {};
        return first_line(trimmed(x_.run("xdotool search --sync --onlyvisible --classname '^notepad\\.exe$'", 60)));
    }
    if (x_.start({"xlogo", "-geometry", geometry}) <= 0) return {};
    return first_line(trimmed(x_.run("xdotool search --sync --onlyvisible --classname '^xlogo$'", 20)));
}

bool ClientOnDisplay::stacked_above(const std::string& other) const
{
    Display* display = XOpenDisplay(x_.display().c_str());
    if (display == nullptr) return false;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    // Bottom first.
    int client_at = -1, other_at = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (std::to_string(children[i]) == window_) client_at = static_cast<int>(i);
        if (std::to_string(children[i]) == other) other_at = static_cast<int>(i);
    }
    if (children != nullptr) XFree(children);
    XCloseDisplay(display);
    return client_at >= 0 && other_at >= 0 && client_at > other_at;
}

int ClientOnDisplay::visible_windows() const
{
    std::istringstream windows(x_.run("xdotool search --onlyvisible --classname " + class_pattern()));
    int count = 0;
    for (std::string id; std::getline(windows, id);) count += !id.empty();
    return count;
}

std::string ClientOnDisplay::find_start_notice(int seconds)
{
    if (under_wine()) return visible_window_named("Marvoli", seconds, true);
    return first_line(trimmed(x_.run("xdotool search --sync --onlyvisible --classname '^marvoli-start$'", seconds)));
}

std::string ClientOnDisplay::visible_window_named(const std::string& caption, int seconds, bool whole)
{
    // Under wine every window of the program has the program's class: the caption tells them apart.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);;) {
        std::istringstream ids(x_.run("xdotool search --onlyvisible --classname " + class_pattern()));
        for (std::string id; std::getline(ids, id);) {
            if (id.empty()) continue;
            const std::string name = trimmed(x_.run("xdotool getwindowname " + id));
            if (whole ? name == caption : name.starts_with(caption)) return id;
        }
        if (std::chrono::steady_clock::now() >= deadline) return {};
        x_.run("sleep 0.1");
    }
}
