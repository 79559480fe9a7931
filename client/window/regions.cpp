/*
 * Supplies the texts of a region list and turns a chosen position in it into a code text.
 */
#include "client/window/regions.h"

#include <array>

namespace {

constexpr std::array<std::string_view, region_count> items{
    "请选择省份", "全国", "河北",   "浙江", "陕西", "江苏", "山西", "湖南", "安徽", "山东", "广西",
    "广东",       "云南", "河南",   "贵州", "四川", "上海", "湖北", "重庆", "福建", "江西", "宁夏",
    "青海",       "甘肃", "黑龙江", "北京", "内蒙", "吉林", "新疆", "辽宁", "西藏",
};

}  // namespace

std::span<const std::string_view> region_items() { return items; }

std::string region_code(int index)
{
    if (index == 0) return "-11";
    if (index == 1) return "-1";
    // Position decides the code: index 2 gives "1", index 30 "29", so reordering items changes
    // their codes.
    if (index >= 2 && index < region_count) return std::to_string(index - 1);
    return {};
}
