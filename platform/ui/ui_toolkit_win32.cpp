#include <algorithm>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_win32.h"

#include <commctrl.h>

#include "platform/ui/ui_toolkit.h"

namespace {

// The message box is the system's. A hook set just before it opens gives its
// buttons the program's Chinese labels whatever the system's language, and
// centres it over the program's window instead of the screen.
HHOOK message_box_hook = nullptr;
HWND message_box_centre = nullptr;

void centre_over(HWND box, HWND owner)
{
    RECT box_rect, owner_rect;
    if (owner == nullptr || !GetWindowRect(box, &box_rect) || !GetWindowRect(owner, &owner_rect)) return;
    const int w = box_rect.right - box_rect.left, h = box_rect.bottom - box_rect.top;
    const int cx = (owner_rect.left + owner_rect.right) / 2, cy = (owner_rect.top + owner_rect.bottom) / 2;
    // Kept on the owner's monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const int x = std::max<int>(area.left, std::min<int>(cx - w / 2, area.right - w));
    const int y = std::max<int>(area.top, std::min<int>(cy - h / 2, area.bottom - h));
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs after the box's dialog procedure has laid it out (WM_INITDIALOG) and
// before it shows.
LRESULT CALLBACK dress_message_box(int code, WPARAM wparam, LPARAM lparam)
{
    const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call.message == WM_INITDIALOG) {
        SetDlgItemTextW(call.hwnd, IDOK, L"确定");
        SetDlgItemTextW(call.hwnd, IDYES, L"是");
        SetDlgItemTextW(call.hwnd, IDNO, L"否");
        centre_over(call.hwnd, message_box_centre);
        UnhookWindowsHookEx(message_box_hook);
        message_box_hook = nullptr;
        return 0;
    }
    return CallNextHookEx(message_box_hook, code, wparam, lparam);
}

int show_message_box(HWND centre, std::string_view text, std::string_view caption, UINT buttons)
{
    message_box_centre = centre;
    message_box_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, dress_message_box, nullptr, GetCurrentThreadId());
    // Task-modal without an owner: every window of the program is disabled while it is open.
    const int answer = MessageBoxW(nullptr, ui_wide(text).c_str(), ui_wide(caption).c_str(),
                                   buttons | MB_TASKMODAL | MB_SETFOREGROUND);
    ui_note_message_box_returned();
    if (message_box_hook != nullptr) {
        UnhookWindowsHookEx(message_box_hook);
        message_box_hook = nullptr;
    }
    return answer;
}

constexpr std::string_view default_caption = "信息：";

// Per-monitor DPI awareness for a program started without the manifest that
// asks for it (test programs); with the manifest this changes nothing.
void become_dpi_aware()
{
    using SetContextFunction = BOOL(WINAPI*)(HANDLE);
    const auto set_context = reinterpret_cast<SetContextFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set_context != nullptr) set_context(reinterpret_cast<HANDLE>(-4));  // per monitor, version 2
}

}  // namespace

void ui_start()
{
    become_dpi_aware();
    // This is the GUI thread: work handed to it, theme changes included, has a receiver from now on.
    ui_enable_threads();
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
}

void ui_message_box_over(HWND centre, std::string_view text, std::optional<std::string_view> title)
{
    show_message_box(centre, text, title.value_or(default_caption), MB_OK | MB_ICONINFORMATION);
}

void ui_message_box(std::string_view text, std::optional<std::string_view> title)
{
    ui_message_box_over(ui_main_window(), text, title);
}

bool ui_question_box(std::string_view text)
{
    return show_message_box(ui_main_window(), text, default_caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int ui_run()
{
    if (ui_main_window() == nullptr) return 0;  // nothing shown, nothing to wait for
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) ui_dispatch_message(message);
    return 0;
}
