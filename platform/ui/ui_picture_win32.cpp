/*
 * Shows one PNG in a child window. Setting a picture, resizing the box, a theme change or a
 * caption coming or going runs fit, which decodes the kept PNG bytes and scales the result to the
 * space left. paint then blends those pixels over the background into a bitmap, which it keeps
 * until the pixels or the background colour change. The state hangs on the window's user data and
 * is created and freed by the window procedure, so a caller keeps nothing but the handle.
 */
#include "platform/ui/ui_picture_win32.h"

#include <memory>
#include <string>

#include "platform/ui/picture_cover.h"
#include "platform/ui/png_decode.h"

namespace {

constexpr wchar_t picture_class[] = L"MarvoliPicture";

// Belongs to its window, from WM_NCCREATE to WM_NCDESTROY. The pictures are derived in a chain,
// png to fitted to covered_pixels to dib, so whoever changes one must renew or drop those after
// it.
struct PictureBox {
    Bytes png;
    std::wstring caption;
    bool covered = false;
    RgbaImage fitted;          // the picture fitted above the caption band
    RgbaImage covered_pixels;  // its covered look, made when covered
    HBITMAP dib = nullptr;     // what is on show, laid over the ground below
    // The ground that dib was blended with. The bitmap has no transparency left, so paint must
    // blend again once the theme's colour differs from this one.
    COLORREF dib_ground = CLR_INVALID;

    ~PictureBox() { drop_dib(); }
    // The null left behind makes a second call harmless and tells paint to blend anew.
    void drop_dib()
    {
        if (dib != nullptr) DeleteObject(dib);
        dib = nullptr;
    }
};

// Null before WM_NCCREATE has run and after WM_NCDESTROY, so callers test the result first.
PictureBox* state_of(HWND box) { return reinterpret_cast<PictureBox*>(GetWindowLongPtrW(box, GWLP_USERDATA)); }

// The height kept free for the caption: 0 without one, otherwise a line of the theme font plus a
// scaled gap. fit and paint both ask here, so the picture is centred in the same space it was
// scaled for.
int caption_band(HWND box, const PictureBox& picture)
{
    if (picture.caption.empty()) return 0;
    const HDC dc = GetDC(box);
    const HGDIOBJ old = SelectObject(dc, ui_theme_font(ui_window_dpi(box)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return metrics.tmHeight + ui_scale(6, ui_window_dpi(box));
}

// Rebuilds what is derived from png for the box as it is now, so png, caption and covered must be
// set before the call. In a box 120 high with a band of 20, the picture gets a height of 100.
void fit(HWND box, PictureBox& picture)
{
    RECT client;
    GetClientRect(box, &client);
    picture.drop_dib();
    picture.fitted =
        fit_whole_pixels(decode_png_rgba(picture.png), client.right, client.bottom - caption_band(box, picture));
    picture.covered_pixels = picture.covered ? covered_picture(picture.fitted) : RgbaImage{};
    InvalidateRect(box, nullptr, TRUE);
}

// The RGBA pixels blended over the ground into a device-independent bitmap, which paints with one blit.
HBITMAP blend_over(const RgbaImage& image, COLORREF ground)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr) return nullptr;
    const int ground_rgb[3] = {GetRValue(ground), GetGValue(ground), GetBValue(ground)};
    auto* out = static_cast<std::uint8_t*>(bits);
    // Widened before the multiplication, so the product is not held to the range of int.
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = &image.pixels[i * 4];
        const int alpha = in[3];
        for (int channel = 0; channel < 3; ++channel) {
            // Adding 127 before dividing rounds to the nearest value. Channel 200 at alpha 128
            // over ground 100 gives (25600 + 12700 + 127) / 255 = 150; alpha 0 gives exactly the
            // ground and alpha 255 exactly the picture.
            const int blended = (in[channel] * alpha + ground_rgb[channel] * (255 - alpha) + 127) / 255;
            out[i * 4 + (2 - channel)] = static_cast<std::uint8_t>(blended);  // stored blue, green, red
        }
        out[i * 4 + 3] = 0;
    }
    return dib;
}

void paint(HWND box, PictureBox& picture)
{
    PAINTSTRUCT paint_info;
    const HDC dc = BeginPaint(box, &paint_info);
    RECT client;
    GetClientRect(box, &client);
    // The whole area is filled here because WM_ERASEBKGND erases nothing.
    FillRect(dc, &client, ui_role_brush(UiColorRole::window_background));
    const RgbaImage& shown = picture.covered ? picture.covered_pixels : picture.fitted;
    const int band = caption_band(box, picture);
    if (!shown.empty()) {
        const COLORREF ground = ui_role_colorref(UiColorRole::window_background);
        if (picture.dib == nullptr || picture.dib_ground != ground) {
            picture.drop_dib();
            picture.dib = blend_over(shown, ground);
            picture.dib_ground = ground;
        }
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, picture.dib);
        // Centred in the part above the band: a 90 x 90 picture in a box of 200 x 120 with a band
        // of 20 lands at x 55, y 5.
        const int x = (client.right - shown.width) / 2, y = (client.bottom - band - shown.height) / 2;
        BitBlt(dc, x, y, shown.width, shown.height, memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before drop_dib can delete it, as GDI does not
        // delete a bitmap that is still selected.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (band > 0) {
        RECT strip{0, client.bottom - band, client.right, client.bottom};
        const HGDIOBJ old = SelectObject(dc, ui_theme_font(ui_window_dpi(box)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ui_role_colorref(UiColorRole::window_text));
        // DT_NOPREFIX shows an ampersand in the caption as it is instead of underlining the letter
        // after it.
        DrawTextW(dc, picture.caption.c_str(), static_cast<int>(picture.caption.size()), &strip,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
    }
    EndPaint(box, &paint_info);
}

LRESULT CALLBACK picture_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    PictureBox* picture = state_of(box);
    switch (message) {
    // Goes on to DefWindowProcW, whose answer lets the creation continue; returning 0 here would
    // cancel it.
    case WM_NCCREATE: SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PictureBox)); break;
    case WM_NCDESTROY:
        // This is the last message a window gets, so nothing needs the state afterwards.
        delete picture;
        SetWindowLongPtrW(box, GWLP_USERDATA, 0);
        break;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
        if (picture != nullptr) {
            paint(box, *picture);
            return 0;
        }
        break;
    case WM_SIZE:
        if (picture != nullptr) fit(box, *picture);
        break;
    case ui_theme_changed_message:
        // The font sets the caption band; the ground colour is looked at when painting.
        if (picture != nullptr) fit(box, *picture);
        return 0;
    default: break;
    }
    return DefWindowProcW(box, message, wparam, lparam);
}

}  // namespace

HWND ui_create_picture_box(HWND parent, const RECT& place, int id)
{
    // The window class is registered once, by the first call; the static keeps later calls from
    // trying again.
    static const ATOM registered = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = picture_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = ui_system_cursor(IDC_ARROW);
        window_class.lpszClassName = picture_class;
        return RegisterClassW(&window_class);
    }();
    (void)registered;
    // For a child window the menu argument carries the control's id.
    return CreateWindowExW(0, picture_class, L"", WS_CHILD | WS_VISIBLE, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// The caption and the cover are reset before fit because fit reads both: the new picture gets the
// full height and no covered copy is made.
bool ui_picture_set(HWND box, const Bytes& png)
{
    PictureBox* picture = state_of(box);
    if (picture == nullptr) return false;
    picture->png = png;
    picture->caption.clear();
    picture->covered = false;
    fit(box, *picture);
    return !picture->fitted.empty();
}

void ui_picture_set_caption(HWND box, std::string_view text)
{
    PictureBox* picture = state_of(box);
    if (picture == nullptr) return;
    std::wstring caption = ui_wide(text);
    // A countdown changes the caption every second: the picture is fitted
    // again only when the band comes or goes.
    const bool band_changes = caption.empty() != picture->caption.empty();
    // The comparison above has to come first, since this overwrites the old caption.
    picture->caption = std::move(caption);
    if (band_changes)
        fit(box, *picture);
    else
        InvalidateRect(box, nullptr, TRUE);
}

void ui_picture_set_covered(HWND box, bool covered)
{
    PictureBox* picture = state_of(box);
    if (picture == nullptr || picture->covered == covered) return;
    picture->covered = covered;
    // paint renews the bitmap only when it is missing or the ground has changed, so without this
    // the former look would stay on show. The fitted picture is still right and needs no decoding.
    picture->drop_dib();
    picture->covered_pixels = covered ? covered_picture(picture->fitted) : RgbaImage{};
    InvalidateRect(box, nullptr, TRUE);
}
