#pragma once
// Every control of the main window, in the order of the window's layout table
// (main_window_layout.cpp): a control's value is its index there.

enum class Control : int {
    按钮_熊猫清粉,
    按钮_星星清粉,
    按钮_小猪清粉,
    按钮_使用帮助,
    按钮_更新记录,
    高级选择夹1,
    分组框1,
    图片框1,
    状态条1,

    页面_熊猫清粉,
    透明标签1,
    编辑框_输入权限码_熊猫,
    按钮_获取权限码_熊猫,
    透明标签3,
    组合框_地区_熊猫,
    单选框_检测不删除模式_熊猫,
    单选框_检测并删除模式_熊猫,
    单选框_检测屏蔽模式_熊猫,
    按钮_获取二维码_熊猫,
    按钮_查询权限码_熊猫,
    编辑框_返回数据_熊猫,

    页面_星星清粉,
    透明标签4,
    编辑框_输入权限码_星星,
    按钮_获取权限码_星星,
    单选框_检测不删除模式_星星,
    单选框_检测并删除模式_星星,
    单选框_检测屏蔽模式_星星,
    按钮_获取二维码_星星,
    编辑框_返回数据_星星,

    页面_小猪清粉,
    透明标签2,
    编辑框_输入权限码_小猪,
    按钮_获取权限码_小猪,
    透明标签5,
    组合框_地区_小猪,
    单选框_检测不删除模式_小猪,
    单选框_检测并删除模式_小猪,
    单选框_检测屏蔽模式_小猪,
    按钮_获取二维码_小猪,
    按钮_查询权限码_小猪,
    编辑框_返回数据_小猪,

    页面_使用帮助,
    编辑框_使用帮助,

    页面_更新记录,
    编辑框_更新记录,

    count_,  // not a control: the number of controls
};

inline constexpr int control_count = static_cast<int>(Control::count_);
inline constexpr int index_of(Control control) { return static_cast<int>(control); }
