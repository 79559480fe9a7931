#pragma once
// Every control of the main window, in the order of the window's layout table
// (main_window_layout.cpp): a control's value is its index there.

#include <string_view>

// The list that makes both the enumeration and the names.
#define MARVOLI_MAIN_WINDOW_CONTROLS(X) \
    X(按钮_熊猫清粉)                    \
    X(按钮_星星清粉)                    \
    X(按钮_小猪清粉)                    \
    X(按钮_使用帮助)                    \
    X(按钮_更新记录)                    \
    X(高级选择夹1)                      \
    X(分组框1)                          \
    X(图片框1)                          \
    X(状态条1)                          \
                                        \
    X(页面_熊猫清粉)                    \
    X(透明标签1)                        \
    X(编辑框_输入权限码_熊猫)           \
    X(按钮_获取权限码_熊猫)             \
    X(透明标签3)                        \
    X(组合框_地区_熊猫)                 \
    X(单选框_检测不删除模式_熊猫)       \
    X(单选框_检测并删除模式_熊猫)       \
    X(单选框_检测屏蔽模式_熊猫)         \
    X(按钮_获取二维码_熊猫)             \
    X(按钮_查询权限码_熊猫)             \
    X(编辑框_返回数据_熊猫)             \
                                        \
    X(页面_星星清粉)                    \
    X(透明标签4)                        \
    X(编辑框_输入权限码_星星)           \
    X(按钮_获取权限码_星星)             \
    X(单选框_检测不删除模式_星星)       \
    X(单选框_检测并删除模式_星星)       \
    X(单选框_检测屏蔽模式_星星)         \
    X(按钮_获取二维码_星星)             \
    X(编辑框_返回数据_星星)             \
                                        \
    X(页面_小猪清粉)                    \
    X(透明标签2)                        \
    X(编辑框_输入权限码_小猪)           \
    X(按钮_获取权限码_小猪)             \
    X(透明标签5)                        \
    X(组合框_地区_小猪)                 \
    X(单选框_检测不删除模式_小猪)       \
    X(单选框_检测并删除模式_小猪)       \
    X(单选框_检测屏蔽模式_小猪)         \
    X(按钮_获取二维码_小猪)             \
    X(按钮_查询权限码_小猪)             \
    X(编辑框_返回数据_小猪)             \
                                        \
    X(页面_使用帮助)                    \
    X(编辑框_使用帮助)                  \
                                        \
    X(页面_更新记录)                    \
    X(编辑框_更新记录)

#define MARVOLI_CONTROL_ENUMERATOR(name) name,
enum class Control : int {
    MARVOLI_MAIN_WINDOW_CONTROLS(MARVOLI_CONTROL_ENUMERATOR) count_,  // not a control: the number of controls
};
#undef MARVOLI_CONTROL_ENUMERATOR

inline constexpr int control_count = static_cast<int>(Control::count_);
inline constexpr int index_of(Control control) { return static_cast<int>(control); }

// The control's name as written above, in UTF-8 (not the program's GBK), for
// test output and the layout listing; "?" for a value that is no control.
std::string_view control_name(Control control);
