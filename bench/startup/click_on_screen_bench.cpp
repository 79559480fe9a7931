// Click "获取二维码" on the Star page until the QR code's pixels are on
// screen: the real client against a bare peer (click_peer_fltk, or under wine
// click_peer_win32.exe) that makes the same two requests and shows the same
// picture, both against the simulator on loopback, on a private Xvfb display,
// in alternating runs.
//
// The click is a button press and release injected with XTest at the button's
// centre; from then on the picture box is read back from the screen (XShm)
// without pause. A run ends once the box (less its caption strip) has stayed
// the same for half a second, and differs from what it showed before the
// click; its time is when those final pixels first appeared. zbar then has to
// read the simulator's Star QR code in them, else the run counts as failed.
//
// Usage: click_on_screen_bench [ROUNDS]                       the Linux client
//        click_on_screen_bench --wine CLIENT.exe PEER.exe [ROUNDS]
// Prints every round, the medians and the ratio client / peer.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <zbar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/wine_bench_prefix.h"
#include "client/window/main_window_layout.h"
#include "tests/client/client_sim.h"
#include "tests/client/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* bench_code = "BENCHSTAR0000001";
// The client's window opens at (50, 50); the peer's goes below it.
constexpr int peer_x = 50, peer_y = 420;
// The countdown under a QR code changes every second: left out of the comparison.
constexpr int caption_strip = 26;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string trimmed_first_line(std::string text)
{
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// A rectangle of the screen read through shared memory.
class ScreenArea {
public:
    ScreenArea(Display* display, int x, int y, int width, int height) : display_(display), x_(x), y_(y)
    {
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &shm_, width, height);
        shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(display, &shm_);
        XSync(display, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    }
    ~ScreenArea()
    {
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    }
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    // The area's pixels now (32 bits each, as the server keeps them).
    std::string read()
    {
        XShmGetImage(display_, DefaultRootWindow(display_), image_, x_, y_, AllPlanes);
        return std::string(image_->data, image_->bytes_per_line * image_->height);
    }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    int stride() const { return image_->bytes_per_line; }

private:
    Display* display_;
    int x_, y_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

// What zbar reads in 32-bit pixels (grey from the green channel); empty if nothing.
std::string zbar_read(const std::string& pixels, int width, int height, int stride)
{
    using namespace zbar;
    std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[y * width + x] = static_cast<unsigned char>(pixels[y * stride + x * 4 + 1]);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, width, height);
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::string text;
    if (zbar_scan_image(scanner, image) > 0) text = zbar_symbol_get_data(zbar_image_first_symbol(image));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

struct Target {
    std::string name;
    std::string window;  // X window id as xdotool prints it
    int x = 0, y = 0;    // the window's origin on the screen
};

void click_at(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

WindowRect picture_area()
{
    WindowRect area = window_rect(Control::图片框1);
    area.height -= caption_strip;
    return area;
}

// Milliseconds from the click to the QR code on screen, or -1 when no readable code came.
double click_to_qr_ms(Display* display, const Target& target)
{
    const WindowRect button = window_rect(Control::按钮_获取二维码_星星);
    const WindowRect picture = picture_area();
    ScreenArea area(display, target.x + picture.x, target.y + picture.y, picture.width, picture.height);
    const std::string before = area.read();
    const auto clicked = Clock::now();
    click_at(display, target.x + button.x + button.width / 2, target.y + button.y + button.height / 2);
    std::string shown = before;
    auto shown_since = clicked;
    while (Clock::now() - clicked < std::chrono::seconds(10)) {
        std::string now = area.read();
        const auto read_at = Clock::now();
        if (now != shown) {
            shown.swap(now);
            shown_since = read_at;
        } else if (shown != before && read_at - shown_since > std::chrono::milliseconds(500)) {
            break;
        }
    }
    if (shown == before) return -1;
    const std::string text = zbar_read(shown, area.width(), area.height(), area.stride());
    if (text.rfind("marvoli-sim:star:", 0) != 0) {
        std::fprintf(stderr, "%s: the picture after the click holds no Star QR code (\"%s\")\n", target.name.c_str(),
                     text.c_str());
        return -1;
    }
    return std::chrono::duration<double, std::milli>(shown_since - clicked).count();
}

bool find_window(XSession& session, Display* display, Target& target, const std::string& class_pattern)
{
    target.window =
        trimmed_first_line(session.run("xdotool search --sync --onlyvisible --classname '" + class_pattern + "'", 90));
    if (target.window.empty()) return false;
    Window child;
    XTranslateCoordinates(display, std::stoul(target.window), DefaultRootWindow(display), 0, 0, &target.x, &target.y,
                          &child);
    return true;
}

std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

std::string rect_arguments(const WindowRect& rect)
{
    return std::to_string(rect.x) + " " + std::to_string(rect.y) + " " + std::to_string(rect.width) + " " +
           std::to_string(rect.height);
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t to = std::min(text.find(' ', from), text.size());
        words.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return words;
}

// The Star page chosen, the code typed in and mode "0" chosen, as a user does before the click.
void prepare_client(XSession& session, const Target& client, bool under_wine)
{
    const auto centre = [&](Control control) {
        const WindowRect rect = window_rect(control);
        return point(rect.x + rect.width / 2, rect.y + rect.height / 2);
    };
    const auto click = [&](Control control) {
        session.run("xdotool mousemove --window " + client.window + " " + centre(control) + " click 1");
    };
    click(Control::按钮_星星清粉);
    click(Control::编辑框_输入权限码_星星);
    // Without a window manager wine takes keys only for the window that has the X focus.
    if (under_wine) session.run("xdotool windowfocus --sync " + client.window);
    session.run(std::string("xdotool type --delay 20 ") + bench_code);
    click(Control::单选框_检测不删除模式_星星);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool under_wine = !args.empty() && args[0] == "--wine";
    if (under_wine && args.size() < 3) {
        std::fprintf(stderr, "usage: %s [ROUNDS] | --wine CLIENT.exe PEER.exe [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::size_t rounds_at = under_wine ? 3 : 0;
    const int rounds = args.size() > rounds_at ? std::max(1, std::atoi(args[rounds_at].c_str())) : 15;

    ClientSim sim({"--code", std::string("star=") + bench_code, "--code-uses", "0", "--request-log", "none"});
    if (!sim.running()) {
        std::fprintf(stderr, "marvoli-sim did not start: %s\n", sim.stderr_text().c_str());
        return 1;
    }
    for (const auto& [name, value] : sim.client_environment()) ::setenv(name.c_str(), value.c_str(), 1);

    XSession session;
    if (session.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Display* display = XOpenDisplay(session.display().c_str());
    int shm_major, shm_minor, test_event, test_error, test_major, test_minor;
    Bool shared_pixmaps;
    if (display == nullptr || !XShmQueryVersion(display, &shm_major, &shm_minor, &shared_pixmaps) ||
        !XTestQueryExtension(display, &test_event, &test_error, &test_major, &test_minor)) {
        std::fprintf(stderr, "no display with XShm and XTest at %s\n", session.display().c_str());
        return 1;
    }

    const std::string peer_arguments = "http://" + sim.address() + ":5959 " + bench_code + " " + point(peer_x, peer_y) +
                                       " " + rect_arguments(window_rect(Control::按钮_获取二维码_星星)) + " " +
                                       rect_arguments(window_rect(Control::图片框1));
    pid_t server = -1;
    std::vector<std::string> client_command{MARVOLI_CLIENT_PATH}, peer_command{MARVOLI_FLTK_PEER_PATH};
    std::string client_class = "^marvoli$", peer_class = "^click_peer$";
    if (under_wine) {
        use_bench_wine_prefix();
        // One wine server for both programs, stopped at the end with everything it ran.
        server = session.start({"wineserver", "--foreground", "--persistent"});
        client_command = wine_command(args[1]);
        peer_command = wine_command(args[2]);
        client_class = "^" + std::filesystem::path(args[1]).filename().string() + "$";
        peer_class = "^" + std::filesystem::path(args[2]).filename().string() + "$";
        for (std::string* pattern : {&client_class, &peer_class}) {
            const std::size_t dot = pattern->rfind('.');
            if (dot != std::string::npos) pattern->insert(dot, "\\");
        }
    }
    for (const std::string& word : split(peer_arguments)) peer_command.push_back(word);

    Target client, peer;
    client.name = "client";
    peer.name = "peer";
    const pid_t client_pid = session.start(client_command);
    const bool client_up = find_window(session, display, client, client_class);
    const pid_t peer_pid = session.start(peer_command);
    const bool peer_up = find_window(session, display, peer, peer_class);
    int status = 1;
    if (!client_up || !peer_up) {
        std::fprintf(stderr, "a window never mapped (client %d, peer %d)\n", client_up, peer_up);
    } else {
        prepare_client(session, client, under_wine);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // One unmeasured run of each first.
        click_to_qr_ms(display, client);
        click_to_qr_ms(display, peer);
        std::vector<double> client_ms, peer_ms;
        for (int round = 1; round <= rounds; ++round) {
            client_ms.push_back(click_to_qr_ms(display, client));
            peer_ms.push_back(click_to_qr_ms(display, peer));
            std::printf("round %d: client %.1f ms, peer %.1f ms\n", round, client_ms.back(), peer_ms.back());
            std::fflush(stdout);
        }
        const bool all_read = std::count(client_ms.begin(), client_ms.end(), -1.0) == 0 &&
                              std::count(peer_ms.begin(), peer_ms.end(), -1.0) == 0;
        const double client_median = median(client_ms), peer_median = median(peer_ms);
        std::printf("click to QR on screen%s, median of %d: client %.1f ms, bare peer %.1f ms, ratio %.2f%s\n",
                    under_wine ? " under wine" : "", rounds, client_median, peer_median,
                    peer_median > 0 ? client_median / peer_median : 0.0,
                    all_read ? "" : " (some runs showed no QR code: -1)");
        status = all_read ? 0 : 1;
    }
    XCloseDisplay(display);
    // The programs first, then the wine server that ran them (the display goes with the session).
    session.stop(client_pid);
    session.stop(peer_pid);
    if (under_wine) {
        end_bench_wine_server();
        session.stop(server);
    }
    return status;
}
