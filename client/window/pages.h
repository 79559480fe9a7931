#pragma once
// The pages of 高级选择夹1 in their order there, each with the left-hand button
// that shows it. Nothing else in the client lists the pages.

#include <array>

#include "client/window/controls.h"

enum class Page : int { panda, star, piggy, help, update_log, count_ };

inline constexpr int page_count = static_cast<int>(Page::count_);
inline constexpr int index_of(Page page) { return static_cast<int>(page); }

struct PageControls {
    Control button;  // the left-hand button
    Control page;
};

// Indexed by Page.
inline constexpr std::array<PageControls, page_count> page_controls{{
    {Control::按钮_熊猫清粉, Control::页面_熊猫清粉},
    {Control::按钮_星星清粉, Control::页面_星星清粉},
    {Control::按钮_小猪清粉, Control::页面_小猪清粉},
    {Control::按钮_使用帮助, Control::页面_使用帮助},
    {Control::按钮_更新记录, Control::页面_更新记录},
}};

// The layout adds the pages to 高级选择夹1 in the order of their controls, which
// must be the order above.
constexpr bool pages_follow_the_layout()
{
    for (int i = 1; i < page_count; ++i)
        if (index_of(page_controls[i - 1].page) >= index_of(page_controls[i].page)) return false;
    return true;
}
static_assert(pages_follow_the_layout());
