#include "platform/ui/ui_progress_form.h"

#include "platform/ui/ui_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>

namespace {

constexpr wchar_t progress_window_class[] = L"MarvoliProgress";
// Not WS_CLIPCHILDREN: a group box paints only its frame and title, so the
// window's own ground must be painted under it.
constexpr DWORD progress_window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT_PTR bar_text_subclass = 1;
constexpr int cancel_button_id = 2;  // IDCANCEL: Escape on a focused button means it too

// The handler for the Cancel button and the close box, kept in the window's user data.
using CloseHandler = std::function<void()>;

LRESULT CALLBACK progress_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const auto* on_close = reinterpret_cast<const CloseHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const bool has_handler = on_close != nullptr && *on_close;
    if (message == WM_COMMAND && LOWORD(wparam) == cancel_button_id && HIWORD(wparam) == BN_CLICKED) {
        if (has_handler) (*on_close)();
        return 0;
    }
    if (message == WM_CLOSE && has_handler) {
        (*on_close)();
        return 0;  // the program closes the window when it is done
    }
    if (message == WM_DESTROY) ui_untrack_window(window);
    return DefWindowProcW(window, message, wparam, lparam);
}

// The common progress bar has no text of its own: the text (in the window's
// user data) is drawn over it, centred, after the bar has painted itself.
LRESULT CALLBACK draw_bar_text(HWND bar, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR text)
{
    const LRESULT answer = DefSubclassProc(bar, message, wparam, lparam);
    if (message == WM_PAINT) {
        // The subclass's reference data points at Parts::bar_text itself, so a changed text shows
        // at the next paint without setting the subclass again.
        const auto& label = *reinterpret_cast<const std::wstring*>(text);
        if (label.empty()) return answer;
        // GetDC rather than BeginPaint: the bar has just validated its area, and BeginPaint would
        // now clip everything away.
        const HDC dc = GetDC(bar);
        RECT area;
        GetClientRect(bar, &area);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(bar, dc);
    }
    return answer;
}

// Both edges are scaled, not the width, so rectangles that touch in the layout still touch
// afterwards. With x 8, dx 10 and width 100, the edges come from 18 and 118.
RECT scaled(const UiRect& rect, int dpi, int dx = 0, int dy = 0)
{
    return {ui_scale(rect.x + dx, dpi), ui_scale(rect.y + dy, dpi), ui_scale(rect.x + dx + rect.w, dpi),
            ui_scale(rect.y + dy + rect.h, dpi)};
}

HWND child(const wchar_t* control_class, DWORD style, const RECT& place, HWND parent, const std::wstring& text = {},
           int id = 0)
{
    return CreateWindowExW(0, control_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

struct UiProgressForm::Parts {
    HWND window = nullptr;
    HWND bar = nullptr;
    HWND frame = nullptr;
    HWND label = nullptr;
    HWND cancel = nullptr;
    std::wstring bar_text;  // read by the bar's painting
    CloseHandler on_close;  // read by the window procedure
    int minimum = 0, maximum = 100, position = 0;
};

UiProgressForm::UiProgressForm(const UiProgressFormLayout& layout, std::string_view caption, std::string_view)
    : parts_(std::make_unique<Parts>())
{
    static const ATOM registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = progress_window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = ui_system_cursor(IDC_ARROW);
        window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = progress_window_class;
        return RegisterClassExW(&window_class);
    }();
    (void)registered;
    const UiRect& w = layout.window;
    HWND window = CreateWindowExW(0, progress_window_class, ui_wide(caption).c_str(), progress_window_style, w.x, w.y,
                                  w.w, w.h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return;
    parts_->window = window;
    const int dpi = ui_window_dpi(window);
    const SIZE outer = ui_outer_size(progress_window_style, 0, ui_scale(w.w, dpi), ui_scale(w.h, dpi), dpi);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    parts_->bar = child(PROGRESS_CLASSW, PBS_SMOOTH, scaled(layout.bar, dpi), window);
    SetWindowSubclass(parts_->bar, draw_bar_text, bar_text_subclass, reinterpret_cast<DWORD_PTR>(&parts_->bar_text));
    SendMessageW(parts_->bar, PBM_SETRANGE32, 0, 100);
    parts_->frame = child(L"BUTTON", BS_GROUPBOX, scaled(layout.frame, dpi), window, ui_wide(layout.frame_title));
    parts_->label =
        child(L"STATIC", SS_LEFT | SS_NOPREFIX, scaled(layout.label, dpi, layout.frame.x, layout.frame.y), window);
    if (layout.cancel.w > 0)
        parts_->cancel = child(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, scaled(layout.cancel, dpi), window,
                               ui_wide(layout.cancel_text), cancel_button_id);
    const HFONT font = ui_theme_font(dpi);
    for (HWND control : {parts_->bar, parts_->frame, parts_->label, parts_->cancel})
        if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parts_->on_close));
    ui_track_window(window);
}

UiProgressForm::~UiProgressForm()
{
    if (parts_->window != nullptr && IsWindow(parts_->window)) {
        SetWindowLongPtrW(parts_->window, GWLP_USERDATA, 0);
        DestroyWindow(parts_->window);
    }
}

void UiProgressForm::set_caption(std::string_view caption)
{
    if (IsWindow(parts_->window)) SetWindowTextW(parts_->window, ui_wide(caption).c_str());
}

std::string UiProgressForm::caption() const
{
    return IsWindow(parts_->window) ? ui_window_text(parts_->window) : std::string{};
}

void UiProgressForm::set_label(std::string_view text)
{
    if (IsWindow(parts_->label)) SetWindowTextW(parts_->label, ui_wide(text).c_str());
}

std::string UiProgressForm::label() const
{
    return IsWindow(parts_->label) ? ui_window_text(parts_->label) : std::string{};
}

std::string UiProgressForm::frame_title() const
{
    return IsWindow(parts_->frame) ? ui_window_text(parts_->frame) : std::string{};
}

void UiProgressForm::set_progress_range(int minimum, int maximum)
{
    parts_->minimum = minimum;
    parts_->maximum = maximum;
    if (IsWindow(parts_->bar)) SendMessageW(parts_->bar, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    // Brings the stored position into the new range and sends it to the bar: 80 becomes 50 under a
    // range of 0 to 50.
    set_progress(parts_->position);
}

void UiProgressForm::set_progress(int position)
{
    // Ordered first, because std::clamp needs low not above high and a caller may pass the range
    // reversed.
    const int low = std::min(parts_->minimum, parts_->maximum), high = std::max(parts_->minimum, parts_->maximum);
    parts_->position = std::clamp(position, low, high);
    if (IsWindow(parts_->bar)) SendMessageW(parts_->bar, PBM_SETPOS, static_cast<WPARAM>(parts_->position), 0);
}

int UiProgressForm::progress() const { return parts_->position; }

void UiProgressForm::set_progress_text(std::string_view text)
{
    parts_->bar_text = ui_wide(text);
    // The text is drawn transparently, so the bar is erased and painted again to remove the old
    // one.
    if (IsWindow(parts_->bar)) InvalidateRect(parts_->bar, nullptr, TRUE);
}

std::string UiProgressForm::progress_text() const { return ui_gbk(parts_->bar_text); }

std::string UiProgressForm::cancel_text() const
{
    return IsWindow(parts_->cancel) ? ui_window_text(parts_->cancel) : std::string{};
}

void UiProgressForm::set_close_handler(std::function<void()> handler) { parts_->on_close = std::move(handler); }

void UiProgressForm::show()
{
    if (!IsWindow(parts_->window)) return;
    ShowWindow(parts_->window, SW_SHOWNORMAL);
    // Sends the window's paint message at once instead of leaving it to the message loop, which a
    // busy caller may not reach for a while.
    UpdateWindow(parts_->window);
}
