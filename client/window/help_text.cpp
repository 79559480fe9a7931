/*
 * Joins a fixed list of lines into the help page's text, once, and hands out a view of the result.
 */
#include "client/window/help_text.h"

#include <iterator>
#include <string>

namespace {

constexpr std::string_view rule = "____________________________________________";  // 44 underscores
constexpr std::string_view how_to_login = "2.使用WX扫码登录 > 文件助手操作 > 完成";

std::string build_help_text()
{
    const std::string_view lines[] = {
        "",
        "Ps：【温馨提示】",
        "",
        "1.使用完清粉之后建议在。微信-我的-设置-账号与安全-登录设备管理。删除登录清粉的设备！",
        "",
        "2.使用中遇到任何问题，欢迎到作者的分享群里反馈，我们会尽快处理。",
        rule,
        "",
        "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000【使用教程】",
        "",
        "Ps：【熊猫】使用教程",
        "",
        "1.点击获取权限码 > 选择当前地区 > 选择清粉模式",
        "",
        how_to_login,
        rule,
        "",
        "Ps：【星星】使用教程",
        "",
        "1.点击获取权限码 > 选择清粉模式",
        "",
        how_to_login,
        rule,
        "",
        "Ps：【小猪】使用教程",
        "",
        "1.点击获取权限码 > 选择当前地区 > 选择清粉模式",
        "",
        how_to_login,
        rule,
        "",
        "",
    };
    std::string text;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // The break goes between lines, not after each. The empty first line therefore makes the
        // text start with a line break, and the two empty last lines make it end with two breaks
        // after the rule.
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string_view help_text()
{
    // Static, so that the returned view stays valid after the call.
    static const std::string text = build_help_text();
    return text;
}
