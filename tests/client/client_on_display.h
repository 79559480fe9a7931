#pragma once
// The real client on a private X display: started with the given settings in
// its environment, its window found, clicked at window-relative points and
// photographed. Screenshots are kept under the build tree's screenshot folder
// (MARVOLI_SCREENSHOT_DIR) for a look by eye.
//
// With MARVOLI_WINDOWS_CLIENT naming a marvoli.exe, that program runs instead,
// under wine (in WINEPREFIX, else a prefix of its own in the build tree), so
// that the same checks hold the Windows program to the same behaviour. The
// updater runs the same way where a test asks for it (updater_program).

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/png_decode.h"
#include "tests/client/x_session.h"

struct ScreenPoint {
    int x, y;
};

// A program of the build on the display, and how its main window is known.
struct DisplayedProgram {
    std::string path;  // under wine a .exe
    std::vector<std::string> arguments;
    std::string stem;     // the file's name without .exe, which names its X window class
    std::string caption;  // how the main window's caption begins
};
// The build's client (MARVOLI_WINDOWS_CLIENT under wine).
DisplayedProgram client_program();
// The same build's updater, copied into `folder` and started as the client
// starts it, to update "marvoli"; its window's caption begins with `caption`.
DisplayedProgram updater_program(const std::string& folder, const std::string& caption);

class ClientOnDisplay {
public:
    // Starts Xvfb and the client; `environment` is set for the client (and kept
    // in this process's environment for the run). Without `wait_for_window`,
    // find_window() is left to the caller.
    explicit ClientOnDisplay(const std::map<std::string, std::string>& environment = {}, bool wait_for_window = true,
                             DisplayedProgram program = client_program());

    // Waits for the client's main window (by its caption) and notes its place; false when it never maps.
    bool find_window();

    // Empty when the client's window is up; else what went wrong.
    const std::string& failure() const { return failure_; }
    XSession& session() { return x_; }
    const std::string& window() const { return window_; }
    ScreenPoint origin() const { return origin_; }
    // The window's inner size when it was found (width, height).
    ScreenPoint size() const { return size_; }

    void click(ScreenPoint at);
    // Types `text` into the window's focused control.
    void type(const std::string& text);
    // Presses keys (xdotool's names, space-separated) in the window's focused control.
    void key(const std::string& keys);
    // The id of the program's visible message box, waiting up to 20 s for it; empty if none opens.
    std::string find_message_box();
    // Closes the message box as its button does.
    void close_message_box(const std::string& box);
    // Answers a question box with its "否".
    void decline_question(const std::string& box);
    // The id of the program's visible message box at once; empty if none is open.
    std::string shown_message_box() const;
    bool under_wine() const { return under_wine_; }
    // Closes the window as a window manager's close box does (WM_DELETE_WINDOW).
    void close_window();
    // The program's exit status once it has ended, waiting up to `limit` for it; none while it runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // What the program wrote to its error output (wine's crash report included).
    std::string error_output() const;
    // The lines of that output that are not the program's own notes ("marvoli: ...").
    std::string foreign_error_output() const;
    // Whether a process of the program (the client, or wine's process that runs it) is still there.
    bool program_left_running() const;
    // Starts the program a second time, as the first one is, and waits up to
    // `limit` for that one to end: its exit status, none while it runs.
    std::optional<int> start_again(std::chrono::milliseconds limit);
    // Once the program has ended: starts it anew on the same display with
    // `environment` set too, without waiting for its window (find_window()).
    void start_anew(const std::map<std::string, std::string>& environment);
    // Maps another program's window over the client's (xlogo; under wine, wine's
    // notepad); its id, empty if it never maps.
    std::string cover_window();
    // Whether the client's window lies above `other` in the display's stacking order.
    bool stacked_above(const std::string& other) const;
    // The visible start notice's id, waiting up to `seconds` for it; empty if none shows.
    std::string find_start_notice(int seconds = 20);
    // How many visible windows the program has.
    int visible_windows() const;
    // The whole screen, decoded; saved as <screenshot folder>/<name>.png.
    RgbaImage screenshot(const std::string& name);
    // A window-relative rectangle of the screen, saved as <name>.png; its path.
    std::string capture(const std::string& name, int left, int top, int width, int height);

private:
    void focus_for_keys();
    // The pattern of the program's X window class, for xdotool.
    std::string class_pattern() const;
    // A visible window of the program whose caption begins with `caption` (is
    // `caption`, when `whole`), waiting up to `seconds`; empty if none shows.
    std::string visible_window_named(const std::string& caption, int seconds, bool whole = false);

    XSession x_;
    DisplayedProgram displayed_;
    std::vector<std::string> command_;
    pid_t program_ = -1;
    std::string error_file_;
    bool under_wine_ = false;
    std::string window_;
    ScreenPoint origin_{0, 0};
    ScreenPoint size_{0, 0};
    std::string failure_;
};

// Where screenshots go (created when missing).
std::string screenshot_folder();
