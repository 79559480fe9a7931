// The Win32 toolkit binding on a real desktop (Wine on Xvfb here): the window's
// client area and every control's place, pages, radio buttons, edit boxes and
// lists, input held while a handler runs, work handed over from other threads,
// timers, the message box's caption, button labels and place, the progress
// form, and the theme's colours on screen.

#include <gtest/gtest.h>

#include "platform/ui/ui_win32.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/png_encode.h"
#include "platform/ui/ui_form.h"
#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_progress_form.h"
#include "platform/ui/ui_theme.h"
#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_timer.h"
#include "platform/ui/ui_toolkit.h"

namespace {

using K = UiKind;

// One of each kind of control, a page with its own pair of radio buttons.
struct Sample {
    UiKind kind;
    int container;
    int x, y, w, h;
    const char* text;
};
constexpr int pages = 1, first_page = 2, second_page = 9, group = 12;
constexpr std::array<Sample, 15> sample_layout{{
    {K::button, ui_window, 8, 17, 88, 34, "熊猫清粉"},                       // 0
    {K::pages, ui_window, 104, 16, 376, 272, ""},                            // 1
    {K::page, pages, 0, 0, 376, 272, "熊猫清粉"},                            // 2
    {K::label, first_page, 8, 41, 57, 32, "选择地区："},                     // 3
    {K::single_line_edit, first_page, 66, 9, 200, 32, ""},                   // 4
    {K::combo, first_page, 66, 49, 286, 20, ""},                             // 5
    {K::radio, first_page, 10, 75, 120, 24, "检测不删除模式"},               // 6
    {K::radio, first_page, 130, 75, 120, 24, "检测并删除模式"},              // 7
    {K::multi_line_edit, first_page, 5, 153, 369, 118, "\r\n* 第一行\r\n"},  // 8
    {K::page, pages, 0, 0, 376, 272, "星星清粉"},                            // 9
    {K::radio, second_page, 18, 57, 120, 24, "检测屏蔽模式"},                // 10
    {K::button, second_page, 114, 97, 106, 39, "获取二维码"},                // 11
    {K::group_box, ui_window, 492, 14, 260, 272, ""},                        // 12
    {K::picture_box, group, 21, 21, 220, 230, ""},                           // 13
    {K::status_bar, ui_window, 0, 286, 767, 20, "注：状态条"},               // 14
}};

struct WindowSearch {
    const wchar_t* window_class;
    std::vector<HWND> found;
};

BOOL CALLBACK note_window_of_class(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring_view(name) == search.window_class) search.found.push_back(window);
    return TRUE;
}

// The top-level windows of this thread of a window class.
std::vector<HWND> thread_windows(const wchar_t* window_class)
{
    WindowSearch search{window_class, {}};
    EnumThreadWindows(GetCurrentThreadId(), note_window_of_class, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The control with this index's window, through the id the form gives it.
HWND control_window(HWND form, int index) { return GetDlgItem(form, 100 + index); }

RECT client_rect_of(HWND form, HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void pump_for(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ui_dispatch_message(message);
        Sleep(5);
    }
}

// A click as the mouse makes it, through the thread's queue.
void post_click(HWND control)
{
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Pumps until `done` holds and nothing is left in the queue; false when `limit` passed first.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!(done() && GetQueueStatus(QS_ALLINPUT) == 0)) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ui_dispatch_message(message);
        Sleep(5);
    }
    return true;
}

// Real input, as the system queues it: a key to the focused window.
void send_key(WORD key)
{
    INPUT strokes[2]{};
    for (INPUT& stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
    }
    strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, strokes, sizeof(INPUT));
}

POINT centre_on_screen(HWND window, RECT rect)
{
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(window, &centre);
    return centre;
}

// Other test programs share the desktop: the click goes once `target` is what
// the point shows (its window raised meanwhile), at the centre of `area` of its
// client area (all of it when none is given). False when it never was.
bool send_click_on(HWND target, std::optional<RECT> area = std::nullopt)
{
    RECT client;
    GetClientRect(target, &client);
    const POINT point = centre_on_screen(target, area.value_or(client));
    const HWND root = GetAncestor(target, GA_ROOT);
    for (int attempt = 0; WindowFromPoint(point) != target; ++attempt) {
        if (attempt == 500) return false;
        SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Sleep(10);
    }
    SetCursorPos(point.x, point.y);
    INPUT presses[2]{};
    for (INPUT& press : presses) press.type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, presses, sizeof(INPUT));
    return true;
}

// Keys go to the foreground window: the form is made it first.
void send_keys_to(HWND form, std::initializer_list<WORD> keys)
{
    for (int attempt = 0; attempt < 500 && GetForegroundWindow() != form; ++attempt) {
        SetForegroundWindow(form);
        Sleep(10);
    }
    for (WORD key : keys) send_key(key);
}

class Win32Form : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui_start();
        ui_enable_threads();
    }

    void SetUp() override
    {
        for (const Sample& s : sample_layout) form.add({s.kind, s.container, s.x, s.y, s.w, s.h, s.text});
        form.show();
        const auto forms = thread_windows(L"MarvoliForm");
        ASSERT_EQ(forms.size(), 1u);
        window = forms.front();
        pump_for(std::chrono::milliseconds(100));
    }

    HWND control(int index) const { return control_window(window, index); }

    UiForm form{50, 50, 767, 306, "Marvoli - 窗口", "marvoli"};
    HWND window = nullptr;
};

TEST_F(Win32Form, ClientAreaCaptionAndEveryControlInPlace)
{
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 767);
    EXPECT_EQ(client.bottom, 306);
    EXPECT_EQ(form.caption(), "Marvoli - 窗口");
    wchar_t caption[64];
    GetWindowTextW(window, caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Marvoli - 窗口");
    form.set_caption("Marvoli - 窗口 v2.02");
    EXPECT_EQ(form.caption(), "Marvoli - 窗口 v2.02");

    struct Expected {
        int index;
        RECT rect;
    };
    // Window coordinates: containers' offsets added. The label is checked by
    // its right edge only (a text wider than its box grows to the left).
    const Expected placements[] = {
        {0, {8, 17, 96, 51}},      {4, {170, 25, 370, 57}},   {6, {114, 91, 234, 115}},
        {8, {109, 169, 478, 287}}, {13, {513, 35, 733, 265}}, {14, {0, 286, 767, 306}},
    };
    for (const Expected& want : placements) {
        SCOPED_TRACE(want.index);
        const RECT got = client_rect_of(window, control(want.index));
        EXPECT_EQ(got.left, want.rect.left);
        EXPECT_EQ(got.top, want.rect.top);
        EXPECT_EQ(got.right, want.rect.right);
        EXPECT_EQ(got.bottom, want.rect.bottom);
    }
    const RECT label = client_rect_of(window, control(3));
    EXPECT_EQ(label.right, 104 + 8 + 57);
    EXPECT_EQ(label.top, 16 + 41);
    // The combo box's field keeps the layout's place; its list opens below.
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    ASSERT_TRUE(GetComboBoxInfo(control(5), &combo));
    const RECT combo_rect = client_rect_of(window, control(5));
    EXPECT_EQ(combo_rect.left, 170);
    EXPECT_EQ(combo_rect.top, 65);
    RECT field;
    GetWindowRect(control(5), &field);
    EXPECT_NEAR(combo.rcItem.bottom - combo.rcItem.top + 6, 20, 3);
}

TEST_F(Win32Form, PagesShowOneAtATime)
{
    EXPECT_TRUE(IsWindowVisible(control(4)));
    EXPECT_FALSE(IsWindowVisible(control(11)));
    form.select_page(pages, 1);
    EXPECT_FALSE(IsWindowVisible(control(4)));
    EXPECT_FALSE(IsWindowVisible(control(8)));
    EXPECT_TRUE(IsWindowVisible(control(11)));
    EXPECT_TRUE(IsWindowVisible(control(0)));  // outside the pages
    form.select_page(pages, 7);                // no such page: nothing changes
    EXPECT_TRUE(IsWindowVisible(control(11)));
    form.select_page(pages, 0);
    EXPECT_TRUE(IsWindowVisible(control(4)));
    EXPECT_FALSE(IsWindowVisible(control(10)));
}

TEST_F(Win32Form, RadioButtonsOfAPageExcludeEachOtherAndEveryClickCounts)
{
    int clicks = 0;
    form.on_event(6, [&] { ++clicks; });
    auto checked = [this](int index) { return SendMessageW(control(index), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    form.set_checked(10, true);  // on the other page: a group of its own
    SendMessageW(control(6), BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(6));
    EXPECT_EQ(clicks, 1);
    SendMessageW(control(7), BM_CLICK, 0, 0);
    EXPECT_FALSE(checked(6));
    EXPECT_TRUE(checked(7));
    EXPECT_TRUE(checked(10));
    SendMessageW(control(6), BM_CLICK, 0, 0);
    SendMessageW(control(6), BM_CLICK, 0, 0);  // already on: still an event
    EXPECT_EQ(clicks, 3);
    form.set_checked(7, true);  // no handler runs
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(checked(6));
    form.set_checked(7, false);
    EXPECT_FALSE(checked(7));
}

TEST_F(Win32Form, EditBoxesAndListsKeepTheirTexts)
{
    // A single-line box gives back exactly what it was given.
    const std::string code = "AbC-权限码 12";
    form.replace_text(4, code);
    EXPECT_EQ(form.text(4), code);
    form.append_text(4, "码");
    EXPECT_EQ(form.text(4), code + "码");

    EXPECT_EQ(form.text(8), "\r\n* 第一行\r\n");
    form.set_read_only(8, true);
    EXPECT_NE(GetWindowLongW(control(8), GWL_STYLE) & ES_READONLY, 0);
    // Appending still works on a read-only box, at the end whatever the caret; a lone LF becomes CR LF.
    SendMessageW(control(8), EM_SETSEL, 0, 0);
    form.append_text(8, "* 二\n");
    EXPECT_EQ(form.text(8), "\r\n* 第一行\r\n* 二\r\n");
    DWORD start = 0, end = 0;
    SendMessageW(control(8), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthW(control(8))));
    // Tab leaves a read-only box for the next control.
    MSG tab{control(8), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(SendMessageW(control(8), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTTAB, 0);

    const std::array<std::string_view, 3> regions{"北京", "上海", "A/B&C"};
    int choices = 0;
    form.on_event(5, [&] { ++choices; });
    form.set_items(5, regions);
    EXPECT_EQ(form.chosen_index(5), -1);
    EXPECT_EQ(form.text(5), "");
    SendMessageW(control(5), CB_SETCURSEL, 2, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(105, CBN_SELENDOK), reinterpret_cast<LPARAM>(control(5)));
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(form.chosen_index(5), 2);
    EXPECT_EQ(form.text(5), "A/B&C");

    EXPECT_EQ(form.text(14), "注：状态条");
    form.disable(0);
    EXPECT_FALSE(IsWindowEnabled(control(0)));
}

TEST_F(Win32Form, EveryRegionChoiceRunsTheHandlerOnce)
{
    const std::array<std::string_view, 6> regions{"请选择省份", "全国", "河北", "浙江", "陕西", "江苏"};
    form.set_items(5, regions);
    std::vector<int> runs;  // the chosen index at each run
    form.on_event(5, [&] { runs.push_back(form.chosen_index(5)); });
    HWND combo = control(5);
    // Clear of where the other tests' windows open.
    SetWindowPos(window, HWND_TOP, 480, 380, 0, 0, SWP_NOSIZE);
    ASSERT_TRUE(pump_until([&] {
        if (GetForegroundWindow() != window) SetForegroundWindow(window);
        if (GetFocus() != combo) SetFocus(combo);
        return GetFocus() == combo;
    }));

    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(GetComboBoxInfo(combo, &parts));
    auto list_open = [&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    // Opens the list with a click on the box, then clicks an item of it.
    auto click_item = [&](int item) {
        ASSERT_TRUE(send_click_on(combo));
        ASSERT_TRUE(pump_until(list_open));
        RECT place;
        SendMessageW(parts.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&place));
        ASSERT_TRUE(send_click_on(parts.hwndList, place));
    };
    struct Choice {
        const char* how;
        std::function<void()> make;
        int index;
    };
    const Choice choices[] = {
        {"Down on the closed box", [&] { send_keys_to(window, {VK_DOWN}); }, 0},
        {"Down again", [&] { send_keys_to(window, {VK_DOWN}); }, 1},
        {"F4, Down, Down and Return in the open list",
         [&] {
             send_keys_to(window, {VK_F4, VK_DOWN, VK_DOWN, VK_RETURN});
         },
         3},
        {"a click on an item of the open list", [&] { click_item(5); }, 5},
        {"a click on the same item again", [&] { click_item(5); }, 5},
        {"a click on another item", [&] { click_item(2); }, 2},
    };
    std::vector<int> expected;
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.how);
        choice.make();
        expected.push_back(choice.index);
        ASSERT_TRUE(pump_until([&] { return runs.size() >= expected.size() && !list_open(); }));
        EXPECT_EQ(runs, expected);
        runs.resize(expected.size());
    }
}

TEST_F(Win32Form, InputComingWhileAHandlerRunsIsDropped)
{
    int first = 0, second = 0;
    form.on_event(11, [&] { ++second; });
    form.select_page(pages, 1);
    pump_for(std::chrono::milliseconds(50));
    // Unheld, the posted click reaches the button: the check below can fail.
    post_click(control(11));
    pump_for(std::chrono::milliseconds(100));
    ASSERT_EQ(second, 1);

    form.on_event(0, [&] {
        ++first;
        post_click(control(11));
        post_click(control(0));
        // The pump keeps painting but starts nothing.
        Sleep(20);
        ui_process_pending_events();
        post_click(control(11));
    });
    SendMessageW(control(0), BM_CLICK, 0, 0);
    pump_for(std::chrono::milliseconds(200));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(ui_input_held());
}

TEST_F(Win32Form, WaitingForWorkKeepsTimersAndHandedWorkGoing)
{
    int ticks = 0;
    std::vector<int> order;
    const DWORD gui_thread = GetCurrentThreadId();
    bool all_on_gui_thread = true;
    {
        UiRepeatingTimer timer(std::chrono::milliseconds(20), [&] { ++ticks; });
        ui_wait_keeping_painted([&] {
            for (int i = 0; i < 50; ++i)
                ui_post([&, i] {
                    all_on_gui_thread = all_on_gui_thread && GetCurrentThreadId() == gui_thread;
                    order.push_back(i);
                });
            ui_call([&] { order.push_back(-1); });  // returns once it has run, after the posted work
            Sleep(200);
        });
    }
    EXPECT_TRUE(all_on_gui_thread);
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(order.back(), -1);
    EXPECT_GE(ticks, 4);
    const int ticks_after = ticks;
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks, ticks_after);  // a destroyed timer ticks no more

    // A tick may destroy its own timer.
    std::unique_ptr<UiRepeatingTimer> timer;
    timer = std::make_unique<UiRepeatingTimer>(std::chrono::milliseconds(10), [&] {
        ++ticks;
        timer.reset();
    });
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks, ticks_after + 1);

    EXPECT_THROW(ui_wait_keeping_painted([] { throw std::runtime_error("failed"); }), std::runtime_error);
}

struct SeenBox {
    std::wstring caption, ok_label, yes_label;
    RECT rect{};
};

SeenBox* box_to_read = nullptr;
bool box_answer_yes = false;

// Reads the open message box of this thread and presses a button of it.
void CALLBACK read_and_close_box(HWND, UINT, UINT_PTR id, DWORD)
{
    SeenBox* target = box_to_read;
    const bool yes = box_answer_yes;
    const auto boxes = thread_windows(L"#32770");
    if (boxes.empty()) return;
    KillTimer(nullptr, id);
    const HWND box = boxes.front();
    wchar_t text[64] = {};
    GetWindowTextW(box, text, 64);
    target->caption = text;
    GetDlgItemTextW(box, IDOK, text, 64);
    target->ok_label = GetDlgItem(box, IDOK) != nullptr ? text : L"";
    GetDlgItemTextW(box, IDYES, text, 64);
    target->yes_label = GetDlgItem(box, IDYES) != nullptr ? text : L"";
    GetWindowRect(box, &target->rect);
    const int button = GetDlgItem(box, IDOK) != nullptr ? IDOK : (yes ? IDYES : IDNO);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

void read_and_close_box_soon(SeenBox& seen, bool answer_yes)
{
    box_to_read = &seen;
    box_answer_yes = answer_yes;
    SetTimer(nullptr, 0, 300, read_and_close_box);
}

// The message box of the thread that is on screen, waiting for it up to 10 s.
HWND wait_for_shown_box(DWORD thread)
{
    for (int i = 0; i < 1000; ++i) {
        WindowSearch search{L"#32770", {}};
        EnumThreadWindows(thread, note_window_of_class, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.found)
            if (IsWindowVisible(box)) return box;
        Sleep(10);
    }
    return nullptr;
}

bool left_over_box_closed = false;

// The GUI thread's last resort: a box of its own still open is closed from its
// own timer (the box's modal loop runs it), so that a test whose user missed
// the box fails instead of waiting in the box for ever.
void CALLBACK close_left_over_box(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    for (HWND box : thread_windows(L"#32770")) {
        left_over_box_closed = true;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
}

// Waits up to 10 s for `box` to be off the screen; true when it is.
bool wait_until_box_gone(HWND box)
{
    for (int i = 0; i < 1000 && IsWindowVisible(box); ++i) Sleep(10);
    return !IsWindowVisible(box);
}

TEST_F(Win32Form, AClickMadeOnceAMessageBoxHasGoneCounts)
{
    std::atomic<bool> box_shown{false}, closed_by_click{false}, box_gone{false};
    int clicks_after = 0;
    form.on_event(0, [&] { form.message_box("请先选择模式！", std::nullopt); });
    form.on_event(7, [&] { ++clicks_after; });
    // Clear of where the other tests' windows open, and whole on the screen,
    // which may be smaller than the place asked for.
    RECT placed;
    GetWindowRect(window, &placed);
    const int x = std::max(0, std::min(480, GetSystemMetrics(SM_CXSCREEN) - int(placed.right - placed.left)));
    const int y = std::max(0, std::min(660, GetSystemMetrics(SM_CYSCREEN) - int(placed.bottom - placed.top)));
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    const HWND radio = control(7);
    const DWORD gui_thread = GetCurrentThreadId();
    // The user: presses the box's button, and once the box is off the screen
    // clicks a radio button. (Closed by a message when the click missed it, and
    // by the GUI thread's own timer when even that failed, so that the test ends.)
    left_over_box_closed = false;
    const UINT_PTR last_resort = SetTimer(nullptr, 0, 30'000, close_left_over_box);
    std::thread user([&] {
        const HWND box = wait_for_shown_box(gui_thread);
        if (box == nullptr) return;
        box_shown = true;
        Sleep(300);  // a user reads it first
        const HWND ok = GetDlgItem(box, IDOK);
        closed_by_click = send_click_on(ok) && wait_until_box_gone(box);
        if (!closed_by_click) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        box_gone = wait_until_box_gone(box);
        if (box_gone) send_click_on(radio);
    });
    SendMessageW(control(0), BM_CLICK, 0, 0);
    KillTimer(nullptr, last_resort);
    user.join();
    ASSERT_TRUE(box_shown);
    EXPECT_FALSE(left_over_box_closed) << "the box stayed open";
    EXPECT_TRUE(closed_by_click);
    ASSERT_TRUE(box_gone);
    EXPECT_TRUE(pump_until([&] { return clicks_after == 1; }));
    EXPECT_FALSE(ui_input_held());
}

TEST_F(Win32Form, MessageBoxesTakeTheCaptionRulesAndOpenOverTheWindow)
{
    SeenBox titled, untitled, question;
    read_and_close_box_soon(titled, false);
    form.message_box("请输入权限码", std::string_view("提示"));
    EXPECT_EQ(titled.caption, L"提示");
    EXPECT_EQ(titled.ok_label, L"确定");
    RECT main;
    GetWindowRect(window, &main);
    EXPECT_NEAR((titled.rect.left + titled.rect.right) / 2, (main.left + main.right) / 2, 2);
    EXPECT_NEAR((titled.rect.top + titled.rect.bottom) / 2, (main.top + main.bottom) / 2, 2);

    read_and_close_box_soon(untitled, false);
    ui_message_box("接口失效，请等待恢复！", std::nullopt);
    EXPECT_EQ(untitled.caption, L"信息：");

    read_and_close_box_soon(question, true);
    EXPECT_TRUE(ui_question_box("是否更新？"));
    EXPECT_EQ(question.yes_label, L"是");
    read_and_close_box_soon(question, false);
    EXPECT_FALSE(ui_question_box("是否更新？"));
}

// A pixel of the screen, as on show.
COLORREF screen_pixel(HWND window, int x, int y)
{
    POINT at{x, y};
    ClientToScreen(window, &at);
    const HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return color;
}

// Paints the window and every control now (RedrawWindow sends WM_PAINT before
// it returns) and empties the thread's queue, at which wine copies what was
// painted to the screen.
void paint_now(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ui_dispatch_message(message);
}

// What the screen shows at (x, y) once it shows what `shown` accepts there,
// or after 20 s what it shows then: a loaded machine may put the paint on the
// screen late, never differently.
template <typename Accept>
COLORREF screen_pixel_once(HWND window, int x, int y, Accept shown)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    COLORREF color = screen_pixel(window, x, y);
    while (!shown(color) && std::chrono::steady_clock::now() < give_up) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        paint_now(window);
        color = screen_pixel(window, x, y);
    }
    return color;
}

// What the screen shows at (x, y) once it shows `expected` there (see above).
COLORREF screen_pixel_once(HWND window, int x, int y, COLORREF expected)
{
    return screen_pixel_once(window, x, y, [expected](COLORREF color) { return color == expected; });
}

TEST_F(Win32Form, TheThemeColoursWhatIsOnScreen)
{
    ui_set_scheme("none");  // flat faces, one colour each
    ui_set_color(UiColorRole::button_face, 0x0000FF);
    ui_set_color(UiColorRole::selected_button_face, 0x00FF00);
    ui_set_color(UiColorRole::window_background, 0x203040);
    ui_set_color(UiColorRole::status_background, 0x102030);
    EXPECT_EQ(ui_color(UiColorRole::selected_button_face), 0x00FF00u);
    form.set_selected(11, true);
    form.select_page(pages, 1);
    paint_now(window);
    // Away from the labels: a strip near each face's left edge.
    const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    EXPECT_EQ(screen_pixel_once(window, 8 + 5, 17 + 17, blue), blue);                            // a plain button
    EXPECT_EQ(screen_pixel_once(window, 104 + 114 + 5, 16 + 97 + 20, green), green);             // the selected one
    EXPECT_EQ(screen_pixel_once(window, 300, 5, RGB(0x20, 0x30, 0x40)), RGB(0x20, 0x30, 0x40));  // the window's ground
    EXPECT_EQ(screen_pixel_once(window, 700, 296, RGB(0x10, 0x20, 0x30)),
              RGB(0x10, 0x20, 0x30));  // the status bar, past its text
    form.set_selected(11, false);
    paint_now(window);
    EXPECT_EQ(screen_pixel_once(window, 104 + 114 + 5, 16 + 97 + 20, blue), blue);
}

TEST_F(Win32Form, PicturesShowCentredOnTheGround)
{
    ui_set_color(UiColorRole::window_background, 0x808080);
    // 10 x 10: red, its left half transparent.
    RgbaImage image{10, 10, std::vector<std::uint8_t>(400)};
    for (int i = 0; i < 100; ++i) {
        image.pixels[static_cast<std::size_t>(i) * 4] = 255;
        image.pixels[static_cast<std::size_t>(i) * 4 + 3] = i % 10 < 5 ? 0 : 255;
    }
    ASSERT_TRUE(form.set_picture(13, encode_png_rgba(image)));
    paint_now(window);
    // Enlarged 22 times to 220 x 220, centred in 220 x 230: rows 5 to 225 of the box.
    // The red half on screen is the box's paint there, ground and all.
    const int box_x = 513, box_y = 35;
    const auto red = [](COLORREF color) { return color == RGB(255, 0, 0); };
    EXPECT_EQ(screen_pixel_once(window, box_x + 200, box_y + 100, red), RGB(255, 0, 0));
    EXPECT_EQ(screen_pixel(window, box_x + 20, box_y + 100), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(screen_pixel(window, box_x + 200, box_y + 2), RGB(0x80, 0x80, 0x80));
    form.set_picture_covered(13, true);
    paint_now(window);
    const COLORREF covered =
        screen_pixel_once(window, box_x + 200, box_y + 100, [&](COLORREF color) { return !red(color); });
    EXPECT_NE(covered, RGB(255, 0, 0));
    EXPECT_EQ(GetRValue(covered), GetGValue(covered));  // grey
    EXPECT_FALSE(form.set_picture(13, Bytes{1, 2, 3}));
}

TEST(Win32ProgressForm, KeepsItsPositionInRangeAndItsTexts)
{
    ui_start();
    const UiProgressFormLayout layout{.window = {50, 50, 383, 263},
                                      .bar = {8, 16, 360, 24},
                                      .frame = {8, 48, 360, 208},
                                      .frame_title = "更新内容：",
                                      .label = {10, 19, 328, 176}};
    UiProgressForm form(layout, "更新", "update");
    form.show();
    const auto windows = thread_windows(L"MarvoliProgress");
    ASSERT_EQ(windows.size(), 1u);
    RECT client;
    GetClientRect(windows.front(), &client);
    EXPECT_EQ(client.right, 383);
    EXPECT_EQ(client.bottom, 263);
    EXPECT_EQ(form.caption(), "更新");
    EXPECT_EQ(form.frame_title(), "更新内容：");
    form.set_label("正在下载");
    EXPECT_EQ(form.label(), "正在下载");
    form.set_progress_range(0, 1000);
    form.set_progress(1500);
    EXPECT_EQ(form.progress(), 1000);
    form.set_progress(-5);
    EXPECT_EQ(form.progress(), 0);
    form.set_progress(420);
    form.set_progress_range(0, 100);  // the position is kept within the new range
    EXPECT_EQ(form.progress(), 100);
    form.set_progress_text("42%  1.0 MB");
    EXPECT_EQ(form.progress_text(), "42%  1.0 MB");
}

}  // namespace
