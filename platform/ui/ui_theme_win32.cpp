#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_theme.h"
#include "platform/ui/ui_win32.h"

namespace {

constexpr int role_count = ui_color_role_count;

int index_of(UiColorRole role) { return static_cast<int>(role); }

// The system's own colour for each role, so that a window nobody styles looks
// as the system draws it.
constexpr std::array<int, role_count> system_colors{
    COLOR_BTNFACE,        // window_background
    COLOR_BTNTEXT,        // window_text
    COLOR_BTNFACE,        // button_face
    COLOR_BTNTEXT,        // button_text
    COLOR_HIGHLIGHT,      // selected_button_face
    COLOR_HIGHLIGHTTEXT,  // selected_button_text
    COLOR_WINDOW,         // edit_background
    COLOR_WINDOWTEXT,     // edit_text
    COLOR_HIGHLIGHT,      // selection
    COLOR_WINDOWTEXT,     // accent
    COLOR_BTNSHADOW,      // frame
    COLOR_BTNFACE,        // status_background
    COLOR_BTNTEXT,        // status_text
};

// Faces with Chinese glyphs, the first one installed wins: the usual face of
// the system, then the older one, then faces a Linux host lends to Wine.
constexpr std::array<const wchar_t*, 4> default_faces{L"Microsoft YaHei", L"SimSun", L"Noto Sans CJK SC",
                                                      L"WenQuanYi Micro Hei"};

struct Theme {
    std::array<std::optional<COLORREF>, role_count> colors;
    std::array<HBRUSH, role_count> brushes{};
    std::wstring face;
    int pixel_size = 12;
    std::map<int, HFONT> fonts;  // by DPI
    std::string scheme = "gtk+";
    // Replaced fonts and brushes, which controls may still hold until they restyle.
    std::vector<HGDIOBJ> retired;
    bool restyle_posted = false;
};

Theme& theme()
{
    static Theme state;
    return state;
}

int CALLBACK note_face_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool face_installed(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, note_face_found, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

const std::wstring& default_face()
{
    static const std::wstring face = [] {
        for (const wchar_t* candidate : default_faces)
            if (face_installed(candidate)) return std::wstring(candidate);
        return std::wstring(default_faces[0]);
    }();
    return face;
}

// Fonts and brushes in use by controls are deleted only after every window has taken the new ones.
template <typename Handle>
void delete_later(std::vector<Handle>& old)
{
    theme().retired.insert(theme().retired.end(), old.begin(), old.end());
    old.clear();
}

void restyle_now()
{
    Theme& state = theme();
    state.restyle_posted = false;
    ui_broadcast(ui_theme_changed_message);
    for (HGDIOBJ object : state.retired) DeleteObject(object);
    state.retired.clear();
}

// A skin sets its colours one by one and then its font: restyling every
// control of every window for each change cost ~16 ms a change under wine.
// The windows restyle once, when the GUI thread next takes its messages: posted
// messages come before any painting.
void restyle_windows()
{
    Theme& state = theme();
    if (state.restyle_posted) return;
    state.restyle_posted = ui_post_later(restyle_now);
    if (!state.restyle_posted) restyle_now();
}

COLORREF lighter(COLORREF color, int percent)
{
    auto mix = [percent](int channel) { return channel + (255 - channel) * percent / 100; };
    return RGB(mix(GetRValue(color)), mix(GetGValue(color)), mix(GetBValue(color)));
}

void fill_vertical_gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    TRIVERTEX corners[2] = {
        {rect.left, rect.top, static_cast<COLOR16>(GetRValue(top) << 8), static_cast<COLOR16>(GetGValue(top) << 8),
         static_cast<COLOR16>(GetBValue(top) << 8), 0},
        {rect.right, rect.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8),
         static_cast<COLOR16>(GetGValue(bottom) << 8), static_cast<COLOR16>(GetBValue(bottom) << 8), 0},
    };
    GRADIENT_RECT span{0, 1};
    GradientFill(dc, corners, 2, &span, 1, GRADIENT_FILL_RECT_V);
}

}  // namespace

bool ui_theme_styled()
{
    for (const auto& color : theme().colors)
        if (color) return true;
    return false;
}

COLORREF ui_role_colorref(UiColorRole role)
{
    const int index = index_of(role);
    const auto& set = theme().colors[static_cast<std::size_t>(index)];
    return set ? *set : GetSysColor(system_colors[static_cast<std::size_t>(index)]);
}

HBRUSH ui_role_brush(UiColorRole role)
{
    HBRUSH& brush = theme().brushes[static_cast<std::size_t>(index_of(role))];
    if (brush == nullptr) brush = CreateSolidBrush(ui_role_colorref(role));
    return brush;
}

HFONT ui_theme_font(int dpi)
{
    Theme& state = theme();
    HFONT& font = state.fonts[dpi];
    if (font != nullptr) return font;
    LOGFONTW description{};
    description.lfHeight = -ui_scale(state.pixel_size, dpi);  // negative: the glyphs' height, as pixel sizes mean
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring& face = state.face.empty() ? default_face() : state.face;
    wcsncpy(description.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    font = CreateFontIndirectW(&description);
    return font;
}

void ui_draw_button_face(const DRAWITEMSTRUCT& item, UiColorRole face, UiColorRole text)
{
    const HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const COLORREF fill = ui_role_colorref(face);
    // "none" is the flat classic face; the other schemes shade it from top to bottom.
    if (theme().scheme == "none")
        FillRect(dc, &rect, ui_role_brush(face));
    else if (pushed)
        fill_vertical_gradient(dc, rect, fill, lighter(fill, 25));
    else
        fill_vertical_gradient(dc, rect, lighter(fill, 35), fill);
    if (ui_theme_styled()) {
        // A skin's frame colour rings the face in one line.
        const HBRUSH frame = CreateSolidBrush(ui_role_colorref(UiColorRole::frame));
        FrameRect(dc, &rect, frame);
        DeleteObject(frame);
    } else {
        DrawEdge(dc, &rect, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    wchar_t label[256];
    const int length = GetWindowTextW(item.hwndItem, label, 256);
    const HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : ui_role_colorref(text));
    if (pushed) OffsetRect(&rect, 1, 1);
    DrawTextW(dc, label, length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old_font);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void ui_set_scheme(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> schemes{"gleam", "gtk+", "plastic", "none"};
    for (std::string_view scheme : schemes) {
        if (name == scheme) {
            theme().scheme = std::string(scheme);
            restyle_windows();
            return;
        }
    }
}

void ui_set_font(std::string_view face, int pixel_size)
{
    Theme& state = theme();
    if (!face.empty()) {
        const std::wstring wide = ui_wide_from_utf8(face);
        // A face the system lacks would fall back to one without Chinese glyphs.
        state.face = face_installed(wide.c_str()) ? wide : std::wstring{};
    }
    if (pixel_size >= 6 && pixel_size <= 72) state.pixel_size = pixel_size;
    std::vector<HFONT> old;
    for (auto& [dpi, font] : state.fonts) old.push_back(font);
    state.fonts.clear();
    restyle_windows();
    delete_later(old);
}

void ui_set_color(UiColorRole role, std::uint32_t rgb)
{
    const int index = index_of(role);
    if (index < 0 || index >= role_count) return;
    Theme& state = theme();
    state.colors[static_cast<std::size_t>(index)] = RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    std::vector<HBRUSH> old;
    if (HBRUSH& brush = state.brushes[static_cast<std::size_t>(index)]) {
        old.push_back(brush);
        brush = nullptr;
    }
    restyle_windows();
    delete_later(old);
}

std::uint32_t ui_color(UiColorRole role)
{
    const int index = index_of(role);
    if (index < 0 || index >= role_count) return 0;
    const COLORREF color = ui_role_colorref(role);
    return static_cast<std::uint32_t>(GetRValue(color)) << 16 | static_cast<std::uint32_t>(GetGValue(color)) << 8 |
           GetBValue(color);
}
