// The bare Windows peer of the on-screen click bench: one Win32 window with a
// button and a picture area where the client has them. A click makes the
// Star page's two requests through WinInet, decodes the QR code's PNG with
// libpng and paints it, all on the window's thread.
//
// Usage: click_peer_win32.exe ORIGIN CODE WINDOW_X WINDOW_Y BX BY BW BH PX PY PW PH

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wininet.h>

#include "bench/startup/star_peer.h"

namespace {

PeerLayout layout;
HINTERNET internet = nullptr;
RgbaImage picture;
std::string bgra;  // the picture as a top-down 32-bit DIB
constexpr int button_id = 1;

std::string wininet_get(const std::string& url)
{
    std::string body;
    HINTERNET request = InternetOpenUrlA(internet, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI, 0);
    if (request == nullptr) return body;
    char buffer[16384];
    DWORD got = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) body.append(buffer, got);
    InternetCloseHandle(request);
    return body;
}

RECT picture_rect()
{
    return {layout.picture[0], layout.picture[1], layout.picture[0] + layout.picture[2],
            layout.picture[1] + layout.picture[3]};
}

void on_click(HWND window)
{
    const std::string login = wininet_get(star_login_url(layout));
    const std::string qr = wininet_get(star_qr_url(layout, peer_member_text(login, "session")));
    picture = peer_qr_picture(qr, layout.picture[2], layout.picture[3]);
    bgra.assign(picture.pixels.begin(), picture.pixels.end());
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    const RECT area = picture_rect();
    InvalidateRect(window, &area, TRUE);
}

void paint(HWND window)
{
    PAINTSTRUCT paint_state;
    HDC dc = BeginPaint(window, &paint_state);
    if (!picture.empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const int left = layout.picture[0] + (layout.picture[2] - picture.width) / 2;
        const int top = layout.picture[1] + (layout.picture[3] - picture.height) / 2;
        SetDIBitsToDevice(dc, left, top, picture.width, picture.height, 0, 0, 0, picture.height, bgra.data(), &info,
                          DIB_RGB_COLORS);
    }
    EndPaint(window, &paint_state);
}

LRESULT CALLBACK peer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wparam) == button_id && HIWORD(wparam) == BN_CLICKED) on_click(window);
        return 0;
    case WM_PAINT: paint(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!parse_peer_layout(argc, argv, layout)) return 2;
    internet = InternetOpenA("click_peer", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = peer_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = L"ClickPeer";
    RegisterClassW(&window_class);
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT outer{0, 0, 767, 306};
    AdjustWindowRect(&outer, style, FALSE);
    const HWND window =
        CreateWindowW(window_class.lpszClassName, L"peer", style, layout.window_x, layout.window_y,
                      outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    CreateWindowW(L"BUTTON", L"QR", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, layout.button[0], layout.button[1],
                  layout.button[2], layout.button[3], window, reinterpret_cast<HMENU>(button_id), instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    InternetCloseHandle(internet);
    return 0;
}
