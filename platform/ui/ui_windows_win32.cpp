/*
 * Keeps the list of the program's top-level windows and carries queued messages to them. Being on
 * the list decides whether a window loses input while input is held, whether the dialog manager
 * sees its keys first, and when the event loop ends. Both the event loop and the pump for long
 * tasks pass their messages through ui_dispatch_message, so the same rules hold in each. The list
 * has no lock: use it on the GUI thread.
 */
#include <algorithm>
#include <vector>

#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_win32.h"

namespace {

std::vector<HWND>& tracked_windows()
{
    static std::vector<HWND> windows;
    return windows;
}

bool tracked(HWND window)
{
    const auto& windows = tracked_windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Functions of newer systems, looked up so that the program still starts on older ones.
template <typename Function>
Function user32_function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

void ui_track_window(HWND window)
{
    // A window listed twice would leave one entry behind when untracked, and the event loop would
    // not end.
    if (!tracked(window)) tracked_windows().push_back(window);
}

void ui_untrack_window(HWND window)
{
    auto& windows = tracked_windows();
    const auto found = std::find(windows.begin(), windows.end(), window);
    // An unknown window stops here, so untracking twice posts no second quit message.
    if (found == windows.end()) return;
    windows.erase(found);
    // The last window gone ends the event loop, as closing it does on every toolkit.
    if (windows.empty()) PostQuitMessage(0);
}

bool ui_is_program_window(HWND window) { return window != nullptr && tracked(GetAncestor(window, GA_ROOT)); }

HWND ui_main_window()
{
    const HWND active = GetActiveWindow();
    // The active window can be null or an untracked message box; the window tracked longest then
    // stands in.
    if (active != nullptr && tracked(active)) return active;
    const auto& windows = tracked_windows();
    return windows.empty() ? nullptr : windows.front();
}

void ui_broadcast(UINT message)
{
    // A copy: a window may go while it is told.
    const std::vector<HWND> windows = tracked_windows();
    for (HWND window : windows) SendMessageW(window, message, 0, 0);
}

bool ui_is_input_message(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) ||
           (message >= WM_NCXBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK) || message == WM_MOUSEHOVER ||
           message == WM_MOUSELEAVE;
}

void ui_dispatch_message(MSG& message)
{
    // Dropped before translation, so a key pressed while input is held produces no character
    // message later either.
    if (ui_input_held() && ui_is_input_message(message.message) && ui_is_program_window(message.hwnd)) return;
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // The dialog manager moves the focus with Tab and the arrow keys, as in any dialog.
    if (root != nullptr && tracked(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void ui_pump_waiting_messages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the event loop, which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Going on would take the quit message just posted again, without end.
            return;
        }
        ui_dispatch_message(message);
    }
}

int ui_window_dpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up once; where the system lacks it, the screen's DPI below serves for every window.
    static const auto get_dpi_for_window = user32_function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (get_dpi_for_window != nullptr && window != nullptr) {
        const UINT dpi = get_dpi_for_window(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

SIZE ui_outer_size(DWORD style, DWORD ex_style, int w, int h, int dpi)
{
    using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, w, h};
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    // The frame pushes left and top below zero: with 8-pixel borders, a client 200 wide spans -8
    // to 208, so 216.
    return {rect.right - rect.left, rect.bottom - rect.top};
}
