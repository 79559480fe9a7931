// The updater's window on the toolkit, without showing it: the design texts,
// and a bar that keeps its position within its range.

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

}  // namespace
