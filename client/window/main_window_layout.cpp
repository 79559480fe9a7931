/*
 * Holds the position, size, kind and starting text of every control, in a table indexed by the
 * control's enum value. Positions are relative to the container, so a control moves along with the
 * page or box it lies in. The window is built from this table, and window_rect() adds up the
 * containers' offsets to give positions within the window, which layout_listing() prints.
 */
#include "client/window/main_window_layout.h"

#include "client/window/help_text.h"

namespace {

// Short form of index_of(), as containers are given in the table by their index.
constexpr int c(Control control) { return index_of(control); }

constexpr int window = ui_window;
constexpr int tabs = c(Control::高级选择夹1);
constexpr int panda = c(Control::页面_熊猫清粉);
constexpr int star = c(Control::页面_星星清粉);
constexpr int piggy = c(Control::页面_小猪清粉);
constexpr int help = c(Control::页面_使用帮助);
constexpr int log = c(Control::页面_更新记录);

constexpr std::string_view status_note =
    "注：每个权限码随机，对应一个微信清粉，请勿重复获取，【登陆成功后,检测记录在扫码的微信文件传输助手中查看】";

// Each entry gives kind, container, x, y, width, height and text.
std::array<UiControlPlacement, control_count> build_layout()
{
    using K = UiKind;
    // Starts with empty entries: a control added to the enumeration but not placed below would
    // keep the default values.
    std::array<UiControlPlacement, control_count> layout{};
    // Stores by enum value, so the order of the calls below does not matter.
    auto put = [&layout](Control control, UiControlPlacement placement) { layout[c(control)] = placement; };

    put(Control::按钮_熊猫清粉, {K::button, window, 8, 17, 88, 34, "熊猫清粉"});
    put(Control::按钮_星星清粉, {K::button, window, 8, 65, 88, 34, "星星清粉"});
    put(Control::按钮_小猪清粉, {K::button, window, 8, 109, 88, 34, "小猪清粉"});
    put(Control::按钮_使用帮助, {K::button, window, 8, 155, 88, 34, "使用帮助"});
    put(Control::按钮_更新记录, {K::button, window, 8, 203, 88, 34, "更新记录"});
    put(Control::高级选择夹1, {K::pages, window, 104, 16, 376, 272, ""});
    // Ends at 14 + 272 = 286, where the status bar begins.
    put(Control::分组框1, {K::group_box, window, 492, 14, 260, 272, ""});
    put(Control::图片框1, {K::picture_box, c(Control::分组框1), 21, 21, 220, 230, ""});
    // Spans the whole width: the window has no other use for the strip right of 636.
    put(Control::状态条1, {K::status_bar, window, 0, 286, main_window_width, 20, status_note});

    // All five pages fill the tab control's 376 by 272 exactly and lie on top of one another;
    // select_page() picks the one to show.
    put(Control::页面_熊猫清粉, {K::page, tabs, 0, 0, 376, 272, "熊猫清粉"});
    put(Control::透明标签1, {K::label, panda, 20, 13, 38, 24, "权限码："});
    put(Control::编辑框_输入权限码_熊猫, {K::single_line_edit, panda, 66, 9, 200, 32, ""});
    put(Control::按钮_获取权限码_熊猫, {K::button, panda, 270, 8, 88, 32, "获取权限码"});
    put(Control::透明标签3, {K::label, panda, 8, 41, 57, 32, "选择地区："});
    put(Control::组合框_地区_熊猫, {K::combo, panda, 66, 49, 286, 20, ""});
    // The three radios join without gaps: 10 + 120 = 130, 130 + 120 = 250, and the last ends at
    // 362.
    put(Control::单选框_检测不删除模式_熊猫, {K::radio, panda, 10, 75, 120, 24, "检测不删除模式"});
    put(Control::单选框_检测并删除模式_熊猫, {K::radio, panda, 130, 75, 120, 24, "检测并删除模式"});
    put(Control::单选框_检测屏蔽模式_熊猫, {K::radio, panda, 250, 75, 112, 24, "检测屏蔽模式"});
    put(Control::按钮_获取二维码_熊猫, {K::button, panda, 42, 106, 128, 35, "获取二维码"});
    put(Control::按钮_查询权限码_熊猫, {K::button, panda, 194, 106, 128, 35, "查询权限码"});
    // The only result box that starts with text; the choices made later are appended below it.
    put(Control::编辑框_返回数据_熊猫,
        {K::multi_line_edit, panda, 5, 153, 369, 118, "\r\n* 熊猫清粉 与 星星清粉卡密相通\r\n"});

    // This page has no region list and no query button, so its radios sit higher, at 57 instead of
    // 75, and its one action button stands alone.
    put(Control::页面_星星清粉, {K::page, tabs, 0, 0, 376, 272, "星星清粉"});
    put(Control::透明标签4, {K::label, star, 20, 13, 38, 24, "权限码："});
    put(Control::编辑框_输入权限码_星星, {K::single_line_edit, star, 66, 9, 200, 32, ""});
    put(Control::按钮_获取权限码_星星, {K::button, star, 270, 8, 88, 32, "获取权限码"});
    put(Control::单选框_检测不删除模式_星星, {K::radio, star, 18, 57, 120, 24, "检测不删除模式"});
    put(Control::单选框_检测并删除模式_星星, {K::radio, star, 138, 57, 120, 24, "检测并删除模式"});
    put(Control::单选框_检测屏蔽模式_星星, {K::radio, star, 258, 57, 104, 24, "检测屏蔽模式"});
    put(Control::按钮_获取二维码_星星, {K::button, star, 114, 97, 106, 39, "获取二维码"});
    put(Control::编辑框_返回数据_星星, {K::multi_line_edit, star, 5, 153, 369, 118, ""});

    put(Control::页面_小猪清粉, {K::page, tabs, 0, 0, 376, 272, "小猪清粉"});
    put(Control::透明标签2, {K::label, piggy, 20, 13, 38, 24, "权限码："});
    put(Control::编辑框_输入权限码_小猪, {K::single_line_edit, piggy, 66, 9, 200, 32, ""});
    put(Control::按钮_获取权限码_小猪, {K::button, piggy, 270, 8, 88, 32, "获取权限码"});
    put(Control::透明标签5, {K::label, piggy, 8, 41, 57, 32, "选择地区："});
    put(Control::组合框_地区_小猪, {K::combo, piggy, 66, 49, 286, 20, ""});
    put(Control::单选框_检测不删除模式_小猪, {K::radio, piggy, 10, 75, 120, 24, "检测不删除模式"});
    put(Control::单选框_检测并删除模式_小猪, {K::radio, piggy, 130, 75, 120, 24, "检测并删除模式"});
    put(Control::单选框_检测屏蔽模式_小猪, {K::radio, piggy, 250, 75, 112, 24, "检测屏蔽模式"});
    put(Control::按钮_获取二维码_小猪, {K::button, piggy, 42, 106, 128, 35, "获取二维码"});
    put(Control::按钮_查询权限码_小猪, {K::button, piggy, 194, 106, 128, 35, "查询权限码"});
    put(Control::编辑框_返回数据_小猪, {K::multi_line_edit, piggy, 5, 153, 369, 118, ""});

    put(Control::页面_使用帮助, {K::page, tabs, 0, 0, 376, 272, "使用帮助"});
    // Fills the whole page, as does the box of the 更新记录 page.
    put(Control::编辑框_使用帮助, {K::multi_line_edit, help, 0, 0, 376, 272, help_text()});

    put(Control::页面_更新记录, {K::page, tabs, 0, 0, 376, 272, "更新记录"});
    put(Control::编辑框_更新记录, {K::multi_line_edit, log, 0, 0, 376, 272, ""});
    return layout;
}

}  // namespace

const std::array<UiControlPlacement, control_count>& main_window_layout()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const auto layout = build_layout();
    return layout;
}

// `control` must be a real control: count_ would read past the end of the table.
WindowRect window_rect(Control control)
{
    const auto& layout = main_window_layout();
    const UiControlPlacement& own = layout[index_of(control)];
    WindowRect rect{own.x, own.y, own.w, own.h};
    // Climbs from container to container until it reaches the window. 编辑框_返回数据_熊猫 lies at 5, 153
    // on its page; the page adds 0, 0 and the tab control 104, 16, which gives 109, 169. A
    // container chain that did not lead to the window would never end the loop.
    for (int container = own.container; container != ui_window; container = layout[container].container) {
        rect.x += layout[container].x;
        rect.y += layout[container].y;
    }
    return rect;
}

std::string layout_listing()
{
    std::string listing;
    for (int i = 0; i < control_count; ++i) {
        const auto control = static_cast<Control>(i);
        const WindowRect rect = window_rect(control);
        // One line per control in enum order: name, x, y, width, height. 图片框1 gives "图片框1 513 35
        // 220 230", from 492 + 21 and 14 + 21.
        listing += std::string(control_name(control)) + " " + std::to_string(rect.x) + " " + std::to_string(rect.y) +
                   " " + std::to_string(rect.width) + " " + std::to_string(rect.height) + "\n";
    }
    return listing;
}
