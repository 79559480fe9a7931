/*
 * Emptiness is the only test, so a code made of blanks passes; code, mode and region are tried in
 * that order, with one box at most.
 */
#include "client/services/login_checks.h"

bool region_login_checks_pass(MainWindow& window, std::string_view access_code, std::string_view mode,
                              std::string_view region)
{
    if (access_code.empty()) {
        window.message_box("请输入权限码");
        return false;
    }
    if (mode.empty()) {
        window.message_box("请选择清粉模式");
        return false;
    }
    if (region.empty()) {
        window.message_box("请选择您需要登录的地区！");
        return false;
    }
    return true;
}
