// The form by the keyboard alone, on both toolkit bindings (Win32 under Wine,
// FLTK, each on Xvfb): the focus at start, Tab through a page whose three
// radio buttons are one stop, the arrow keys inside them, Space to choose, and
// the focus kept when the focused button disables itself.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/ui/ui_form.h"
#include "platform/ui/ui_toolkit.h"

#ifdef _WIN32
#include "platform/ui/ui_win32.h"
#else
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "tests/ui/ui_display.h"
#endif

namespace {

using K = UiKind;

// A service page as the client has it: code box, fetch button, three modes,
// the QR button and the result box; a left-hand button before the pages.
enum : int { page_button, pages, page, code_box, fetch, radio_0, radio_1, radio_2, qr_button, result_box };
const std::array<UiControlPlacement, 10> page_layout{{
    {K::button, ui_window, 8, 17, 88, 34, "星星清粉"},
    {K::pages, ui_window, 104, 16, 376, 272, ""},
    {K::page, pages, 0, 0, 376, 272, "星星清粉"},
    {K::single_line_edit, page, 66, 9, 200, 32, ""},
    {K::button, page, 270, 8, 88, 32, "获取权限码"},
    {K::radio, page, 18, 57, 120, 24, "检测不删除模式"},
    {K::radio, page, 138, 57, 120, 24, "检测并删除模式"},
    {K::radio, page, 258, 57, 104, 24, "检测屏蔽模式"},
    {K::button, page, 114, 97, 106, 39, "获取二维码"},
    {K::multi_line_edit, page, 5, 153, 369, 118, ""},
}};

enum class Key { tab, space, left, right };

#ifdef _WIN32
// The thread's own key state says whether Shift is down, as the dialog manager reads it.
void set_shift(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// A key pressed and let go at the control with the focus, through the thread's
// queue and the program's own message handling (the dialog manager's included).
void press(Key key, bool shift = false)
{
    const WPARAM code = key == Key::tab ? VK_TAB : key == Key::space ? VK_SPACE : key == Key::left ? VK_LEFT : VK_RIGHT;
    set_shift(shift);
    const HWND target = GetFocus();
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(code), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, code, 1 | (scan << 16));
    if (key == Key::space) PostMessageW(target, WM_CHAR, L' ', 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, code, 1 | (scan << 16) | (1u << 30) | (1u << 31));
    ui_pump_waiting_messages();
    set_shift(false);
}

void settle() { ui_pump_waiting_messages(); }
#else
// A key as the toolkit hands one on from the display: to the focused control,
// then to its containers (whose navigation moves the focus).
void press(Key key, bool shift = false)
{
    Fl::e_keysym = key == Key::tab ? FL_Tab : key == Key::space ? ' ' : key == Key::left ? FL_Left : FL_Right;
    Fl::e_state = shift ? FL_SHIFT : 0;
    static char space[] = " ";
    static char none[] = "";
    Fl::e_text = key == Key::space ? space : none;
    Fl::e_length = key == Key::space ? 1 : 0;
    Fl::handle(FL_KEYBOARD, Fl::first_window());
    Fl::e_state = 0;
}

void settle() { run_events_for(std::chrono::milliseconds(50)); }
#endif

class KeyboardWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        ui_start();
#else
        ASSERT_EQ(open_test_display(), "");
#endif
        for (const UiControlPlacement& placement : page_layout) form.add(placement);
        form.set_read_only(result_box, true);
        for (int radio : {radio_0, radio_1, radio_2}) form.on_event(radio, [this, radio] { chosen.push_back(radio); });
        // As the client's fetch button does once it has a code.
        form.on_event(fetch, [this] { form.disable(fetch); });
        form.focus(code_box);
        form.show();
        settle();
    }

    UiForm form{50, 50, 767, 306, "Marvoli - 键盘", "marvoli"};
    std::vector<int> chosen;  // the radio buttons whose handler ran
};

TEST_F(KeyboardWalk, AWalkByTheKeysAloneReachesEveryModeAndKeepsTheFocus)
{
    // The control given the focus has it once the window shows.
    EXPECT_EQ(form.focused(), code_box);
    press(Key::tab);
    EXPECT_EQ(form.focused(), fetch);

    // Space fetches; the button disables itself and the focus goes on to the
    // next stop, the first mode, without choosing it.
    press(Key::space);
    EXPECT_EQ(form.focused(), radio_0);
    EXPECT_TRUE(chosen.empty());

    // The arrow keys go round the three modes, and only them.
    std::vector<int> reached;
    for (int step = 0; step < 3; ++step) {
        press(Key::right);
        reached.push_back(form.focused());
    }
    EXPECT_EQ(reached, (std::vector<int>{radio_1, radio_2, radio_0}));
    press(Key::left);
    EXPECT_EQ(form.focused(), radio_2);
    // Space chooses the one with the focus.
    press(Key::space);
    EXPECT_EQ(chosen, std::vector<int>{radio_2});

    // The group is one stop: Tab leaves it, Shift+Tab comes back to the chosen mode.
    press(Key::tab);
    EXPECT_EQ(form.focused(), qr_button);
    press(Key::tab, true);
    EXPECT_EQ(form.focused(), radio_2);

    // With every mode off again (a page button does that), the group is still a stop: its first mode.
    for (int radio : {radio_0, radio_1, radio_2}) form.set_checked(radio, false);
    press(Key::tab);
    EXPECT_EQ(form.focused(), qr_button);
    press(Key::tab, true);
    EXPECT_EQ(form.focused(), radio_0);
    press(Key::tab, true);
    EXPECT_EQ(form.focused(), code_box);  // the disabled fetch button is passed by
    EXPECT_EQ(chosen, std::vector<int>{radio_2});
}

}  // namespace
