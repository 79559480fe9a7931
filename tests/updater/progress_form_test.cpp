// The updater's window on the toolkit, without showing it: the design texts,
// a bar that keeps its position within its range, the text on the bar, and
// (on Windows) the Cancel button and the close box reaching the handler.

#include <gtest/gtest.h>

#ifdef _WIN32
// <windows.h> declares a function UpdateWindow, which would hide the updater's
// window class of that name.
#define UpdateWindow UpdateWindow_of_the_platform
#include <windows.h>
#undef UpdateWindow

#include <cwchar>
#endif

#include "platform/ui/ui_progress_form.h"
#include "updater/ui_update_window.h"

namespace {

TEST(ProgressForm, HoldsTheDesignTextsAndKeepsTheBarInItsRange)
{
    UiProgressForm form(update_window_layout, update_window_caption, "update");
    EXPECT_EQ(form.caption(), "在线更新");
    EXPECT_EQ(form.frame_title(), "更新内容：");
    EXPECT_EQ(form.label(), "");
    EXPECT_EQ(form.cancel_text(), "取消");

    form.set_progress_range(0, 1000);
    form.set_progress(333);
    EXPECT_EQ(form.progress(), 333);
    form.set_progress(2000);
    EXPECT_EQ(form.progress(), 1000);
    form.set_progress(-5);
    EXPECT_EQ(form.progress(), 0);

    form.set_label("第一行\r\n第二行");
    EXPECT_EQ(form.label(), "第一行\r\n第二行");
    form.set_caption("正在更新...");
    EXPECT_EQ(form.caption(), "正在更新...");
}

TEST(ProgressBarText, ShowsTheShareOfTheRangeAndTheMegabytesReceived)
{
    struct Case {
        int position, minimum, maximum;
        std::uint64_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, 1000, 0, "0%  0.0 MB"}, Case{333, 0, 1000, 1572864, "33%  1.5 MB"},
                          Case{999, 0, 1000, 10 * 1048576ull, "99%  10.0 MB"},  // not rounded up to done
                          Case{1000, 0, 1000, 512 * 1048576ull, "100%  512.0 MB"},
                          Case{5000, 0, 1000, 1, "100%  0.0 MB"},  // past the range: full
                          Case{-3, 0, 1000, 0, "0%  0.0 MB"}, Case{50, 0, 100, 0, "50%  0.0 MB"},
                          Case{7, 0, 0, 0, "0%  0.0 MB"}}) {  // an empty range divides by nothing
        EXPECT_EQ(progress_bar_text(c.position, c.minimum, c.maximum, c.bytes), c.text) << c.position;
    }
}

#ifdef _WIN32
// This process's top-level window of `window_class`: tests running at the
// same time share the desktop, and their windows carry the same class and caption.
struct WindowSearch {
    const wchar_t* window_class;
    HWND found = nullptr;
};

BOOL CALLBACK note_own_window_of_class(HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    if (process == ::GetCurrentProcessId() && ::GetClassNameW(window, name, 64) > 0 &&
        std::wcscmp(name, search.window_class) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND own_window_of_class(const wchar_t* window_class)
{
    WindowSearch search{window_class};
    ::EnumWindows(note_own_window_of_class, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(ProgressForm, CancelButtonAndCloseBoxCallTheHandlerAndLeaveTheWindowOpen)
{
    UiProgressForm form(update_window_layout, update_window_caption, "update");
    int calls = 0;
    form.set_close_handler([&calls] { ++calls; });
    const HWND window = own_window_of_class(L"MarvoliProgress");
    ASSERT_NE(window, nullptr);
    const HWND cancel = ::FindWindowExW(window, nullptr, L"BUTTON", L"取消");
    ASSERT_NE(cancel, nullptr);
    ::SendMessageW(cancel, BM_CLICK, 0, 0);
    EXPECT_EQ(calls, 1);
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(::IsWindow(window)) << "the close box closed the window itself";

    form.set_close_handler({});
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(window)) << "without a handler the close box closes the window";
}
#endif

}  // namespace
