#include "platform/ui/ui_form.h"

#include "platform/ui/ui_win32.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/ui/png_decode.h"
#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_picture_win32.h"

namespace {

constexpr wchar_t form_class[] = L"MarvoliForm";
// Control ids start above the dialog manager's IDOK and IDCANCEL, which Enter
// and Escape send to the window.
constexpr int first_control_id = 100;
// Leaving out WS_THICKFRAME and WS_MAXIMIZEBOX is what fixes the size. WS_CLIPCHILDREN keeps the
// background fill and the group frames from painting over the child windows. The constructor
// passes the same style to ui_outer_size, so window and computed frame agree.
constexpr DWORD form_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int combo_list_height = 200;  // the drop-down part below a combo box's field

// Multi-line edit boxes break lines at CR LF only: a lone LF becomes CR LF too.
std::wstring with_crlf(std::wstring_view text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test looks at the source, not at the result, so an existing pair is left alone:
        // "a\nb\r\nc" becomes "a\r\nb\r\nc". A lone CR passes through unchanged.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) result += L'\r';
        result += text[i];
    }
    return result;
}

// Copies the pixels into a 32-bit bitmap with alpha and makes an icon of it. The caller owns the
// icon and must destroy it; null means that the bitmap or the icon could not be made.
HICON icon_from(const RgbaImage& image)
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    // A negative height makes the bitmap top-down, so the rows can be copied in the order they
    // have in the image; with a positive one the icon would stand on its head.
    header.bV5Height = -image.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // Read as little-endian 32-bit values, these masks put the bytes of a pixel in memory in the
    // order blue, green, red, alpha, which the copy loop below has to match.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP color =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    // Red and blue change places: the source bytes 10, 20, 30, 255 are stored as 30, 20, 10, 255.
    // Rows of 32-bit pixels need no padding, so one run over all the bytes covers every row.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        out[i] = image.pixels[i + 2];
        out[i + 1] = image.pixels[i + 1];
        out[i + 2] = image.pixels[i];
        out[i + 3] = image.pixels[i + 3];
    }
    // The alpha channel decides; the mask is required all the same.
    const HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
    // TRUE asks for an icon rather than a cursor; the two zeros are the hot spot, which an icon
    // does not use.
    ICONINFO info{TRUE, 0, 0, mask, color};
    const HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are released here whether or not it
    // succeeded.
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

// Subclass procedure for read-only edit boxes. The box answers first, and only its reply to
// WM_GETDLGCODE is changed: the two flags are taken out while the others, such as the wish for
// arrow keys, stay.
LRESULT CALLBACK refuse_dialog_keys(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR)
{
    const LRESULT answer = DefSubclassProc(box, message, wparam, lparam);
    if (message != WM_GETDLGCODE) return answer;
    return answer & ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);
}

}  // namespace

struct UiForm::Control {
    UiKind kind;
    int container = ui_window;
    RECT design{};          // in the window's client area, at 96 DPI
    HWND window = nullptr;  // none for pages, page and group box, which are drawn or implied
    std::wstring text;      // what the status bar shows; a page's title
    int shown_page = -1;    // pages: the index of the page control on show
    bool selected = false;  // buttons: marks the page on show
    std::function<void()> handler;
    // Combo boxes: the item the handler last ran for, and the time of the input
    // message that chose it (CB_ERR: none since the items were set).
    LRESULT handled_item = CB_ERR;
    LONG handled_input_time = 0;
};

struct UiForm::Window {
    UiForm* form = nullptr;
    HWND window = nullptr;
    int dpi = 96;
    int width = 0, height = 0;  // the client area at 96 DPI
    bool busy = false;
    HICON icon = nullptr;
    int focus_when_shown = -1;           // a control given the focus before the window showed
    HWND focus_when_active = nullptr;    // the control that had the focus when the window was deactivated
    const Control* last_made = nullptr;  // the control with a window made last (the order of Tab)

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    Control* control_of(HWND child) const;
    RECT placed(const Control& control) const;
    RECT outer_rect(const Control& control) const;
    bool visible(const Control& control) const;
    void place(Control& control) const;
    void fit_combo_field(const Control& control) const;
    void restyle();
    void show_pages();
    void paint();
    void run_handler(Control& control);
    static bool is_new_choice(Control& combo, int code);
    LRESULT color_control(UINT message, HDC dc, HWND child);
    std::vector<Control*> radio_group(const Control& radio) const;
    void mark_group_tab_stop(const Control& radio) const;
};

// The radio buttons made one after another in the container of `radio`, itself among them.
std::vector<UiForm::Control*> UiForm::Window::radio_group(const Control& radio) const
{
    const auto& controls = form->controls_;
    const auto at = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.get() == &radio; });
    const auto in_group = [&](const std::unique_ptr<Control>& c) {
        return c->kind == UiKind::radio && c->container == radio.container;
    };
    auto first = at;
    while (first != controls.begin() && in_group(*std::prev(first))) --first;
    std::vector<Control*> group;
    for (auto it = first; it != controls.end() && in_group(*it); ++it) group.push_back(it->get());
    return group;
}

// A radio group is one stop of the Tab key: the button that is on, else the
// first. (Turning a radio button on or off moves the stop by itself, and with
// all of a group off Tab would pass the group by.)
void UiForm::Window::mark_group_tab_stop(const Control& radio) const
{
    const std::vector<Control*> group = radio_group(radio);
    if (group.empty()) return;
    const Control* stop = group.front();
    for (const Control* member : group)
        if (member->window != nullptr && SendMessageW(member->window, BM_GETCHECK, 0, 0) == BST_CHECKED) stop = member;
    for (const Control* member : group) {
        if (member->window == nullptr) continue;
        const LONG_PTR style = GetWindowLongPtrW(member->window, GWL_STYLE);
        SetWindowLongPtrW(member->window, GWL_STYLE, member == stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

// Finds the record of a child window, or null. The parent check rejects windows nested deeper,
// whose ids could fall into the same range by chance. A child still being created has no record
// yet: its index equals the size of the vector, so messages it sends meanwhile get null.
UiForm::Control* UiForm::Window::control_of(HWND child) const
{
    if (child == nullptr || GetParent(child) != window) return nullptr;
    const int index = GetDlgCtrlID(child) - first_control_id;
    if (index < 0 || index >= static_cast<int>(form->controls_.size())) return nullptr;
    return form->controls_[static_cast<std::size_t>(index)].get();
}

// Scales each edge by itself instead of position and size, so controls that share an edge in the
// layout still share it after scaling, without a gap from rounding.
RECT UiForm::Window::placed(const Control& control) const
{
    const RECT& r = control.design;
    return {ui_scale(r.left, dpi), ui_scale(r.top, dpi), ui_scale(r.right, dpi), ui_scale(r.bottom, dpi)};
}

// A control on a page shows only while that page is on show in its pages control.
bool UiForm::Window::visible(const Control& control) const
{
    const auto& controls = form->controls_;
    // Climbs from container to container up to the window. With pages inside pages, every
    // enclosing page has to be the one on show. The control passed in is not looked up itself,
    // which lets add() ask before the record is in the vector.
    for (int holder = control.container; holder != ui_window;) {
        const Control& page = *controls[static_cast<std::size_t>(holder)];
        if (page.kind == UiKind::page) {
            // A page has to lie in a pages control, whose shown_page holds the index of the page
            // in controls_, not its ordinal among the pages.
            const Control& pages = *controls[static_cast<std::size_t>(page.container)];
            if (pages.shown_page != holder) return false;
        }
        holder = page.container;
    }
    return true;
}

// The rectangle given to the child window, which differs from the layout's for two kinds: a label
// may be wider and a combo box is taller.
RECT UiForm::Window::outer_rect(const Control& control) const
{
    RECT r = placed(control);
    if (control.kind == UiKind::label) {
        // A transparent label whose text is wider than its box grows to the
        // left, away from the field it names (it is right-aligned).
        static const HDC measuring = CreateCompatibleDC(nullptr);
        // The text must be measured in the font the label is drawn with at this DPI; the memory DC
        // starts out with another one.
        const HGDIOBJ old = SelectObject(measuring, ui_theme_font(dpi));
        SIZE extent{};
        GetTextExtentPoint32W(measuring, control.text.c_str(), static_cast<int>(control.text.size()), &extent);
        // The DC lives on between calls, so the theme font must not stay selected in it.
        SelectObject(measuring, old);
        // At 96 DPI a text 75 pixels wide in a box of 60 gives 75 + 2 - 60 = 17: the left edge
        // moves 17 pixels to the left, but not past the window's edge, and the right edge stays.
        // Nothing changes when the text fits.
        const int missing = extent.cx + ui_scale(2, dpi) - (r.right - r.left);
        if (missing > 0) r.left = std::max<LONG>(0, r.left - missing);
    }
    // The height of a combo box's window includes its open list, so without this addition the list
    // would have no room to drop down.
    if (control.kind == UiKind::combo) r.bottom += ui_scale(combo_list_height, dpi);
    return r;
}

// The field of a combo box keeps the layout's height whatever the font's.
void UiForm::Window::fit_combo_field(const Control& control) const
{
    const RECT r = placed(control);
    // A layout height of 24 at 96 DPI gives a field of 24 - 6 = 18. The lower bound keeps the
    // height positive for very flat boxes.
    const int field = std::max<int>(1, r.bottom - r.top - ui_scale(6, dpi));
    // An item index of -1 addresses the field itself; the rows of the list keep their own height.
    SendMessageW(control.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
}

void UiForm::Window::place(Control& control) const
{
    // Pages, pages controls and group boxes have no window to move: frames are scaled anew at each
    // paint.
    if (control.window == nullptr) return;
    const RECT r = outer_rect(control);
    SetWindowPos(control.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.kind == UiKind::combo) fit_combo_field(control);
}

// Fonts, colours and places after a change of theme or DPI.
void UiForm::Window::restyle()
{
    const HFONT font = ui_theme_font(dpi);
    const bool styled = ui_theme_styled();
    for (auto& control : form->controls_) {
        if (control->window == nullptr) continue;
        // FALSE puts off the redraw, as the whole window is redrawn once at the end.
        SendMessageW(control->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Visual styles ignore the text colour a skin gives radio buttons.
        if (control->kind == UiKind::radio && styled) SetWindowTheme(control->window, L"", L"");
        // Outside a styled theme, CLR_DEFAULT gives the bar its usual background back, so that no
        // colour of the earlier theme remains.
        if (control->kind == UiKind::status_bar)
            SendMessageW(control->window, SB_SETBKCOLOR, 0,
                         styled ? ui_role_colorref(UiColorRole::status_background) : CLR_DEFAULT);
        if (control->kind == UiKind::picture_box) SendMessageW(control->window, ui_theme_changed_message, 0, 0);
        // Must follow WM_SETFONT: a new font makes a combo box work out its field height again,
        // and place() sets it back to the layout's.
        place(*control);
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// Brings the child windows in line with the shown_page values; a caller changes those first. Group
// frames are not touched here, as they have no window.
void UiForm::Window::show_pages()
{
    HWND focus = GetFocus();
    for (auto& control : form->controls_) {
        if (control->window == nullptr) continue;
        const bool show = visible(*control);
        // Hiding a window does not take the focus from it, so keys would go on reaching a control
        // nobody sees. The form takes the focus before the control is hidden.
        if (!show && control->window == focus) SetFocus(window);
        // SW_SHOWNA shows the control without activating it.
        ShowWindow(control->window, show ? SW_SHOWNA : SW_HIDE);
    }
}

// Draws what has no child window, the group boxes. Frames on pages not on show are left out, so a
// change of page needs a repaint of the form as well.
void UiForm::Window::paint()
{
    PAINTSTRUCT paint_info;
    const HDC dc = BeginPaint(window, &paint_info);
    for (const auto& control : form->controls_) {
        if (control->kind != UiKind::group_box || !visible(*control)) continue;
        RECT frame = placed(*control);
        if (ui_theme_styled()) {
            FrameRect(dc, &frame, ui_role_brush(UiColorRole::frame));
        } else {
            DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        }
    }
    EndPaint(window, &paint_info);
}

// One choice brings CBN_SELENDOK, CBN_SELCHANGE or both, in an order that depends
// on how it was made: a click in the open list ends with SELENDOK, and the system
// then sends SELCHANGE once the list has closed (for the same item again too); keys
// on the closed box send both; moving through the open list with the keys sends
// SELCHANGE while it is still open, which chooses nothing yet. The handler runs
// once per choice: SELENDOK always chooses, unless the SELCHANGE of the same input
// message already ran it; a SELCHANGE on the closed box chooses only an item other
// than the one the handler last ran for.
bool UiForm::Window::is_new_choice(Control& combo, int code)
{
    const LRESULT item = SendMessageW(combo.window, CB_GETCURSEL, 0, 0);
    const LONG input_time = GetMessageTime();
    const bool same_item = item == combo.handled_item;
    if (code == CBN_SELCHANGE) {
        if (SendMessageW(combo.window, CB_GETDROPPEDSTATE, 0, 0) != 0 || same_item) return false;
    } else if (same_item && input_time == combo.handled_input_time) {
        return false;
    }
    combo.handled_item = item;
    combo.handled_input_time = input_time;
    return true;
}

void UiForm::Window::run_handler(Control& control)
{
    // Without a handler the event ends here and no input is held.
    if (!control.handler) return;
    // Clicks and keys that come while the handler runs (a request, a decode)
    // must not start it again once it has returned.
    const UiInputHold hold;
    // A copy: the handler may replace itself.
    const std::function<void()> handler = control.handler;
    // The hold lasts until this function is left, by an exception too.
    handler();
}

// Answers the WM_CTLCOLOR messages: sets the text and background colours in the control's DC and
// returns the brush with which the control fills its background.
LRESULT UiForm::Window::color_control(UINT message, HDC dc, HWND child)
{
    using R = UiColorRole;
    const Control* control = control_of(child);
    // A child without a record counts as a label. An open combo list still gets the edit colours
    // then, because the message is tested as well as the kind.
    const UiKind kind = control != nullptr ? control->kind : UiKind::label;
    R ground = R::window_background, text = R::window_text;
    // The message alone does not suffice: a read-only or disabled edit box asks with
    // WM_CTLCOLORSTATIC, like a label, and is told apart by its kind.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || kind == UiKind::single_line_edit ||
        kind == UiKind::multi_line_edit || kind == UiKind::combo) {
        // A read-only result box keeps the edit colours, as it can still be selected and copied from.
        ground = R::edit_background;
        text = R::edit_text;
    } else if (kind == UiKind::status_bar) {
        ground = R::status_background;
        text = R::status_text;
    }
    SetTextColor(dc, ui_role_colorref(text));
    SetBkColor(dc, ui_role_colorref(ground));
    if (kind == UiKind::label || kind == UiKind::radio) SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(ui_role_brush(ground));
}

LRESULT UiForm::Window::handle(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, ui_role_brush(UiColorRole::window_background));
        return 1;
    }
    case WM_PAINT: paint(); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: return color_control(message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        Control* control = control_of(item.hwndItem);
        if (control == nullptr) break;
        using R = UiColorRole;
        if (control->kind == UiKind::button) {
            ui_draw_button_face(item, control->selected ? R::selected_button_face : R::button_face,
                                control->selected ? R::selected_button_text : R::button_text);
        } else if (control->kind == UiKind::status_bar) {
            RECT area = item.rcItem;
            FillRect(item.hDC, &area, ui_role_brush(R::status_background));
            area.left += ui_scale(3, dpi);
            SetBkMode(item.hDC, TRANSPARENT);
            SetTextColor(item.hDC, ui_role_colorref(R::status_text));
            DrawTextW(item.hDC, control->text.c_str(), static_cast<int>(control->text.size()), &area,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        Control* control = control_of(reinterpret_cast<HWND>(lparam));
        if (control == nullptr) break;
        const int code = HIWORD(wparam);
        if ((control->kind == UiKind::button || control->kind == UiKind::radio) && code == BN_CLICKED) {
            if (control->kind == UiKind::radio)
                form->set_checked(GetDlgCtrlID(control->window) - first_control_id, true);
            run_handler(*control);
        } else if (control->kind == UiKind::combo && (code == CBN_SELENDOK || code == CBN_SELCHANGE)) {
            if (is_new_choice(*control, code)) run_handler(*control);
        }
        return 0;
    }
    case WM_SETCURSOR:
        if (busy) {
            SetCursor(ui_system_cursor(IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        dpi = HIWORD(wparam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        restyle();
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog does: the control that had the focus gets it back when the
        // window is active again (after a message box, another program).
        if (LOWORD(wparam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            focus_when_active = control_of(focus) != nullptr ? focus : nullptr;
        } else if (focus_when_active != nullptr && IsWindowVisible(focus_when_active) &&
                   IsWindowEnabled(focus_when_active)) {
            SetFocus(focus_when_active);
            return 0;
        }
        break;
    case ui_theme_changed_message: restyle(); return 0;
    case WM_DESTROY: ui_untrack_window(window); break;
    case WM_NCDESTROY:
        // The controls went with the window.
        for (auto& control : form->controls_) control->window = nullptr;
        window = nullptr;
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Ties the window to its object at WM_NCCREATE and passes later messages on to handle(). Messages
// that come before that, or after the object has let go of its handle, get the default treatment.
LRESULT CALLBACK UiForm::Window::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        // Stored now instead of from CreateWindowExW's result, because further messages arrive
        // before that call returns and handle() needs the handle.
        created->window = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

UiForm::UiForm(int x, int y, int w, int h, std::string_view caption, std::string_view)
    : window_(std::make_unique<Window>())
{
    // The static runs this once, for the first form; all forms share the one window class, as a
    // name can be registered only once.
    static const ATOM registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &Window::procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = ui_system_cursor(IDC_ARROW);
        // The program's icon from its resources, when it has one.
        window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
        window_class.lpszClassName = form_class;
        return RegisterClassExW(&window_class);
    }();
    (void)registered;
    // Must precede CreateWindowExW, whose messages already reach handle() and may go through the
    // form's controls.
    window_->form = this;
    window_->width = w;
    window_->height = h;
    // Created at the place asked, then sized once its monitor's DPI is known.
    CreateWindowExW(0, form_class, ui_wide(caption).c_str(), form_style, x, y, w, h, nullptr, nullptr,
                    GetModuleHandleW(nullptr), window_.get());
    // When no window could be made, the form still exists: controls can be added and get records,
    // but no windows.
    if (window_->window == nullptr) return;
    window_->dpi = ui_window_dpi(window_->window);
    // The size asked for is that of the client area. At 144 DPI, 400 by 300 becomes 600 by 450,
    // and the frame and caption come on top.
    const SIZE outer = ui_outer_size(form_style, 0, ui_scale(w, window_->dpi), ui_scale(h, window_->dpi), window_->dpi);
    SetWindowPos(window_->window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ui_track_window(window_->window);
}

// DestroyWindow delivers WM_DESTROY and WM_NCDESTROY before it returns, and these use the records,
// so it has to run while the members still exist. The icon follows once no window shows it.
UiForm::~UiForm()
{
    if (window_->window != nullptr) DestroyWindow(window_->window);
    if (window_->icon != nullptr) DestroyIcon(window_->icon);
}

int UiForm::add(const UiControlPlacement& placement)
{
    auto control = std::make_unique<Control>();
    control->kind = placement.kind;
    control->container = placement.container;
    int left = placement.x, top = placement.y;
    if (placement.container != ui_window) {
        Control& holder = *controls_.at(static_cast<std::size_t>(placement.container));
        left += holder.design.left;
        top += holder.design.top;
        // The first page of a pages control is on show until another is chosen.
        if (placement.kind == UiKind::page && holder.kind == UiKind::pages && holder.shown_page < 0)
            holder.shown_page = static_cast<int>(controls_.size());
    }
    control->design = {left, top, left + placement.w, top + placement.h};
    const int index = static_cast<int>(controls_.size());
    const std::wstring text = ui_wide(placement.text);
    control->text = text;

    const wchar_t* control_class = nullptr;
    DWORD style = WS_CHILD, ex_style = 0;
    switch (placement.kind) {
    case UiKind::button:
        control_class = L"BUTTON";
        // Drawn by the form, so that the skin's faces and the selected face show.
        style |= BS_OWNERDRAW | WS_TABSTOP;
        break;
    case UiKind::label:
        control_class = L"STATIC";
        // Right-aligned and centred in height, as the layout's labels are drawn.
        style |= SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case UiKind::single_line_edit:
        control_class = L"EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        ex_style = WS_EX_CLIENTEDGE;
        break;
    case UiKind::multi_line_edit:
        control_class = L"EDIT";
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP;
        ex_style = WS_EX_CLIENTEDGE;
        break;
    case UiKind::radio:
        // Not the automatic kind: the form turns the neighbours off itself, so
        // that radio buttons of one container exclude each other whatever lies between them.
        control_class = L"BUTTON";
        style |= BS_RADIOBUTTON;
        break;
    case UiKind::combo:
        control_class = WC_COMBOBOXW;
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
    case UiKind::status_bar:
        control_class = STATUSCLASSNAMEW;
        style |= CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
        break;
    case UiKind::picture_box: break;
    case UiKind::pages:
    case UiKind::page:
    case UiKind::group_box: break;
    }
    // Radio buttons in a row are one group, the first its stop of the Tab key
    // (mark_group_tab_stop); a group starts with them and again after them,
    // which keeps the arrow keys inside them.
    const Control* previous = window_->last_made;
    const bool follows_radio = previous != nullptr && previous->kind == UiKind::radio;
    if (placement.kind == UiKind::radio) {
        if (!follows_radio || previous->container != placement.container) style |= WS_GROUP | WS_TABSTOP;
    } else if (follows_radio && control_class != nullptr) {
        style |= WS_GROUP;
    }
    HWND parent = window_->window;
    // Made in place and, unless on a page not on show, visible: one call each
    // instead of moving and showing it afterwards.
    const RECT rect = window_->outer_rect(*control);
    if (window_->visible(*control)) style |= WS_VISIBLE;
    if (parent != nullptr && placement.kind == UiKind::picture_box) {
        control->window = ui_create_picture_box(parent, rect, first_control_id + index);
        if ((style & WS_VISIBLE) == 0) ShowWindow(control->window, SW_HIDE);
    } else if (parent != nullptr && control_class != nullptr) {
        const std::wstring initial = placement.kind == UiKind::multi_line_edit ? with_crlf(text) : text;
        const wchar_t* caption = placement.kind == UiKind::status_bar ? L"" : initial.c_str();
        control->window = CreateWindowExW(ex_style, control_class, caption, style, rect.left, rect.top,
                                          rect.right - rect.left, rect.bottom - rect.top, parent,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(first_control_id + index)),
                                          GetModuleHandleW(nullptr), nullptr);
    }
    if (HWND made = control->window) {
        if (placement.kind == UiKind::multi_line_edit) SendMessageW(made, EM_SETLIMITTEXT, 0, 0);
        if (placement.kind == UiKind::status_bar) {
            // One panel across the bar, drawn by the form in the status colours.
            SendMessageW(made, SB_SIMPLE, FALSE, 0);
            int right = -1;
            SendMessageW(made, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&right));
            SendMessageW(made, SB_SETTEXTW, SBT_OWNERDRAW | SBT_NOBORDERS, reinterpret_cast<LPARAM>(control.get()));
        }
    }
    controls_.push_back(std::move(control));
    Control& added = *controls_.back();
    if (added.window != nullptr) window_->last_made = &added;
    if (added.window != nullptr) {
        SendMessageW(added.window, WM_SETFONT, reinterpret_cast<WPARAM>(ui_theme_font(window_->dpi)), FALSE);
        if (added.kind == UiKind::radio && ui_theme_styled()) SetWindowTheme(added.window, L"", L"");
        if (added.kind == UiKind::status_bar && ui_theme_styled())
            SendMessageW(added.window, SB_SETBKCOLOR, 0, ui_role_colorref(UiColorRole::status_background));
        if (added.kind == UiKind::combo) window_->fit_combo_field(added);
    }
    return index;
}

void UiForm::set_items(int combo, std::span<const std::string_view> items)
{
    Control& control = *controls_.at(static_cast<std::size_t>(combo));
    if (control.kind != UiKind::combo || control.window == nullptr) return;
    SendMessageW(control.window, CB_RESETCONTENT, 0, 0);
    for (std::string_view item : items)
        SendMessageW(control.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui_wide(item).c_str()));
    SendMessageW(control.window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    control.handled_item = CB_ERR;
}

void UiForm::on_event(int index, std::function<void()> handler)
{
    // Replaces any earlier handler, and an empty one switches the event off. Replacing it from
    // within the running handler is fine, as run_handler() calls a copy.
    controls_.at(static_cast<std::size_t>(index))->handler = std::move(handler);
}

std::string UiForm::text(int index) const
{
    const Control& control = *controls_.at(static_cast<std::size_t>(index));
    switch (control.kind) {
    case UiKind::combo: {
        if (control.window == nullptr) return {};
        const LRESULT chosen = SendMessageW(control.window, CB_GETCURSEL, 0, 0);
        if (chosen == CB_ERR) return {};
        const LRESULT length = SendMessageW(control.window, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0);
        // The reported length leaves out the terminating null that CB_GETLBTEXT writes: for 3
        // characters the buffer has 4 and is cut back to 3. An error, being negative, counts as
        // length 0.
        std::wstring item(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        SendMessageW(control.window, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
        return ui_gbk(item);
    }
    case UiKind::status_bar:
    case UiKind::page:
    case UiKind::pages:
    // These answer from the record: three have no window, and the status bar's window has an empty
    // caption.
    case UiKind::group_box: return ui_gbk(control.text);
    default: return control.window != nullptr ? ui_window_text(control.window) : std::string{};
    }
}

int UiForm::chosen_index(int index) const
{
    const Control& control = *controls_.at(static_cast<std::size_t>(index));
    // -1 stands for a control that is no combo box, for a missing window and for no choice alike.
    if (control.kind != UiKind::combo || control.window == nullptr) return -1;
    const LRESULT chosen = SendMessageW(control.window, CB_GETCURSEL, 0, 0);
    return chosen == CB_ERR ? -1 : static_cast<int>(chosen);
}

void UiForm::append_text(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    const bool multi_line = control.kind == UiKind::multi_line_edit;
    if ((!multi_line && control.kind != UiKind::single_line_edit) || control.window == nullptr) return;
    // Line breaks are completed within this piece only, so a CR LF pair must not be split over two
    // calls: a piece that begins with LF gets a CR of its own.
    const std::wstring wide = multi_line ? with_crlf(ui_wide(text)) : ui_wide(text);
    // The caret to the end, the text inserted there and scrolled into view.
    const int length = GetWindowTextLengthW(control.window);
    // Equal start and end make an empty selection at the end of the text, so the next message
    // inserts there and replaces nothing.
    SendMessageW(control.window, EM_SETSEL, static_cast<WPARAM>(length), length);
    // Works on a read-only box too, as that state stops only the user. FALSE means that the
    // insertion cannot be undone.
    SendMessageW(control.window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageW(control.window, EM_SCROLLCARET, 0, 0);
}

void UiForm::replace_text(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    // Only the two kinds of edit box take a new text; for any other kind the call changes nothing.
    if (control.window == nullptr) return;
    if (control.kind == UiKind::multi_line_edit)
        SetWindowTextW(control.window, with_crlf(ui_wide(text)).c_str());
    else if (control.kind == UiKind::single_line_edit)
        SetWindowTextW(control.window, ui_wide(text).c_str());
}

bool UiForm::set_picture(int index, const Bytes& png)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::picture_box || control.window == nullptr) return false;
    return ui_picture_set(control.window, png);
}

void UiForm::set_picture_caption(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::picture_box && control.window != nullptr) ui_picture_set_caption(control.window, text);
}

void UiForm::set_picture_covered(int index, bool covered)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::picture_box && control.window != nullptr)
        ui_picture_set_covered(control.window, covered);
}

void UiForm::set_read_only(int index, bool read_only)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::multi_line_edit || control.window == nullptr) return;
    SendMessageW(control.window, EM_SETREADONLY, read_only, 0);
    // A read-only box wants no Tab, Enter or Escape: the dialog manager moves
    // the focus on with Tab instead of the box swallowing it.
    static constexpr UINT_PTR subclass_id = 1;
    if (read_only) {
        // Calling this again with the same procedure and id does not stack a second one, so
        // setting read-only repeatedly does no harm.
        SetWindowSubclass(control.window, refuse_dialog_keys, subclass_id, 0);
    }
}

void UiForm::disable(int index)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.window == nullptr) return;
    const bool had_focus = GetFocus() == control.window;
    // The system takes the focus from a disabled control and gives it to no one.
    EnableWindow(control.window, FALSE);
    if (!had_focus || window_->window == nullptr) return;
    const HWND next = GetNextDlgTabItem(window_->window, control.window, FALSE);
    SetFocus(next != nullptr && next != control.window ? next : window_->window);
}

void UiForm::focus(int index)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.window == nullptr || window_->window == nullptr) return;
    if (IsWindowVisible(window_->window))
        SetFocus(control.window);
    else
        window_->focus_when_shown = index;
}

int UiForm::focused() const
{
    const HWND focus = GetFocus();
    if (window_->control_of(focus) == nullptr) return -1;
    return GetDlgCtrlID(focus) - first_control_id;
}

void UiForm::set_checked(int index, bool checked)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::radio || control.window == nullptr) return;
    if (checked) {
        for (const auto& other : controls_) {
            if (other->kind == UiKind::radio && other->container == control.container && other->window != nullptr)
                SendMessageW(other->window, BM_SETCHECK, other.get() == &control ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    } else {
        SendMessageW(control.window, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    window_->mark_group_tab_stop(control);
}

void UiForm::set_selected(int index, bool selected)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    // No change means no repaint, so a caller may set the state of all its page buttons on every
    // change of page.
    if (control.kind != UiKind::button || control.selected == selected) return;
    control.selected = selected;
    if (control.window != nullptr) InvalidateRect(control.window, nullptr, TRUE);
}

// `page` counts the pages of this one control from 0, in the order they were added. If control 2
// has its pages at indices 3 and 7, page 1 stores 7 in shown_page. A number without a page changes
// nothing.
void UiForm::select_page(int pages_index, int page)
{
    Control& pages = *controls_.at(static_cast<std::size_t>(pages_index));
    if (pages.kind != UiKind::pages) return;
    int seen = 0;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->kind != UiKind::page || controls_[i]->container != pages_index) continue;
        // `seen` goes up for each page of this control, passed over or not, so the comparison uses
        // the page's ordinal.
        if (seen++ != page) continue;
        // Recorded even without a window, before show_pages() reads it.
        pages.shown_page = static_cast<int>(i);
        if (window_->window != nullptr) {
            window_->show_pages();
            // The group frames of the pages are drawn by the window itself.
            InvalidateRect(window_->window, nullptr, TRUE);
        }
        return;
    }
}

void UiForm::set_caption(std::string_view caption)
{
    if (window_->window != nullptr) SetWindowTextW(window_->window, ui_wide(caption).c_str());
}

std::string UiForm::caption() const
{
    return window_->window != nullptr ? ui_window_text(window_->window) : std::string{};
}

bool UiForm::set_icon(const Bytes& png)
{
    const RgbaImage pixels = decode_png_rgba(png);
    // Checked before anything is changed, so that a failure leaves the present icon in place.
    if (pixels.empty() || window_->window == nullptr) return false;
    const HICON icon = icon_from(pixels);
    if (icon == nullptr) return false;
    // The system scales the one picture to the caption's and the task bar's size.
    SendMessageW(window_->window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_->window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // WM_SETICON does not take over ownership. The old icon is destroyed only now that both sizes
    // point to the new one, as the window would otherwise hold a dead handle for a moment.
    if (window_->icon != nullptr) DestroyIcon(window_->icon);
    window_->icon = icon;
    return true;
}

void UiForm::message_box(std::string_view text, std::optional<std::string_view> title) const
{
    ui_message_box_over(window_->window, text, title);
}

void UiForm::show_busy_cursor(bool busy)
{
    // Kept even while the window is hidden, so WM_SETCURSOR gives the right cursor once it shows.
    window_->busy = busy;
    if (window_->window == nullptr || !IsWindowVisible(window_->window)) return;
    // The handler that asked keeps the GUI thread: the cursor changes now, not at the next mouse move.
    POINT pointer;
    GetCursorPos(&pointer);
    // The arrow set here lasts until the next mouse move, when the window under the pointer
    // chooses its own cursor again.
    if (ui_is_program_window(WindowFromPoint(pointer))) SetCursor(ui_system_cursor(busy ? IDC_WAIT : IDC_ARROW));
}

void UiForm::show()
{
    if (window_->window == nullptr) return;
    ShowWindow(window_->window, SW_SHOWNORMAL);
    UpdateWindow(window_->window);
    if (window_->focus_when_shown >= 0) {
        const HWND wanted = controls_[static_cast<std::size_t>(window_->focus_when_shown)]->window;
        window_->focus_when_shown = -1;
        if (wanted != nullptr) SetFocus(wanted);
    }
}
