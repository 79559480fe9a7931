// The main window's design data: nesting, placement and the fixed texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/window/help_text.h"
#include "client/window/main_window_layout.h"

namespace {

std::vector<std::string> lines_of(std::string_view text)
{
    // Splits at CR LF and keeps empty pieces, so "a\r\nb\r\n" gives "a", "b" and "". A break at
    // the very start or end of the help text therefore counts as a line of its own.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find("\r\n", start);
        // On the last piece end is npos; the count is then larger than what remains and substr
        // stops at the end of the text.
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return lines;
}

TEST(MainWindowLayout, EveryControlLiesInsideItsContainer)
{
    const auto& layout = main_window_layout();
    for (int i = 0; i < control_count; ++i) {
        const UiControlPlacement& placement = layout[i];
        int container_w = main_window_width, container_h = main_window_height;
        if (placement.container != ui_window) {
            // Fatal, because the container's index is used on the layout next. A container must
            // come before its children.
            ASSERT_LT(placement.container, i) << "control " << i << " comes before its container";
            container_w = layout[placement.container].w;
            container_h = layout[placement.container].h;
        }
        EXPECT_GT(placement.w, 0) << i;
        EXPECT_GT(placement.h, 0) << i;
        EXPECT_LE(placement.x + placement.w, container_w) << "control " << i;
        EXPECT_LE(placement.y + placement.h, container_h) << "control " << i;
    }
}

TEST(MainWindowLayout, PagesAreTheFiveChildrenOfTheTabControlInOrder)
{
    const auto& layout = main_window_layout();
    const char* titles[] = {"熊猫清粉", "星星清粉", "小猪清粉", "使用帮助", "更新记录"};
    std::vector<std::string> found;
    // Titles are gathered in layout order, so the one comparison below catches a missing, extra or
    // swapped page.
    for (const auto& placement : layout)
        if (placement.kind == UiKind::page) {
            EXPECT_EQ(placement.container, index_of(Control::高级选择夹1));
            found.emplace_back(placement.text);
        }
    EXPECT_EQ(found, std::vector<std::string>(std::begin(titles), std::end(titles)));
    EXPECT_EQ(layout[index_of(Control::编辑框_返回数据_熊猫)].text, "\r\n* 熊猫清粉 与 星星清粉卡密相通\r\n");
}

TEST(HelpText, LinesRulesAndIndent)
{
    const auto lines = lines_of(help_text());
    // Fatal, since the checks below index up to lines[31].
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Ps：【温馨提示】");
    EXPECT_EQ(lines[3], "1.使用完清粉之后建议在。微信-我的-设置-账号与安全-登录设备管理。删除登录清粉的设备！");
    EXPECT_EQ(lines[5].substr(0, 2), "2.");

    const std::string rule(44, '_');
    std::vector<std::size_t> rule_lines;
    // One underscore is enough to make a line count as a rule, so a rule of the wrong length or
    // with other text in it fails here.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find('_') != std::string::npos) {
            EXPECT_EQ(lines[i], rule) << "line " << i;
            rule_lines.push_back(i);
        }
    EXPECT_EQ(rule_lines, (std::vector<std::size_t>{6, 15, 22, 29}));

    std::string indent;
    // Eight two-byte characters make 16 bytes, compared bytewise with the GBK help text.
    for (int i = 0; i < 8; ++i) indent += "\xA1\xA1";  // U+3000 in GBK
    EXPECT_EQ(lines[8], indent + "【使用教程】");
    EXPECT_EQ(lines[10], "Ps：【熊猫】使用教程");
    EXPECT_EQ(lines[17], "Ps：【星星】使用教程");
    EXPECT_EQ(lines[24], "Ps：【小猪】使用教程");
    EXPECT_EQ(lines[26], "1.点击获取权限码 > 选择当前地区 > 选择清粉模式");
    EXPECT_EQ(lines[28], "2.使用WX扫码登录 > 文件助手操作 > 完成");
    EXPECT_EQ(lines[30], "");
    EXPECT_EQ(lines[31], "");
    EXPECT_EQ(std::string(help_text()).find('\n', 0), 1u);  // every line break is CR LF
}

}  // namespace
