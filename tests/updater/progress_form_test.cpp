// The updater's window on the toolkit, without showing it: the design texts,
// a bar that keeps its position within its range, and the text on the bar.

#include <gtest/gtest.h>

#include "platform/ui/ui_progress_form.h"
#include "updater/ui_update_window.h"

namespace {

TEST(ProgressForm, HoldsTheDesignTextsAndKeepsTheBarInItsRange)
{
    UiProgressForm form(update_window_layout, update_window_caption, "update");
    EXPECT_EQ(form.caption(), "在线更新");
    EXPECT_EQ(form.frame_title(), "更新内容：");
    EXPECT_EQ(form.label(), "");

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

}  // namespace
