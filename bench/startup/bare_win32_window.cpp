// The yardstick for the Windows program's start-up: one empty top-level
// window of the client's size, shown at once, with nothing else to do.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

LRESULT CALLBACK bare_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Puts WM_QUIT in the queue, which ends the message loop; without it the process would outlive
    // its window.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = bare_procedure;
    window_class.hInstance = instance;
    // A class brush given as a system colour must be the colour's index plus one.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = L"BareWindow";
    RegisterClassW(&window_class);
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, 767, 306};
    // Grows the 767 by 306 client area by the frame and caption; left and top turn negative, so
    // the window's size is taken as differences.
    AdjustWindowRect(&outer, style, FALSE);
    const HWND window = CreateWindowW(window_class.lpszClassName, L"bare", style, 50, 50, outer.right - outer.left,
                                      outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
