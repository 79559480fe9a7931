#include "client/window/controls.h"

#include <array>

namespace {

// u8 keeps the names in UTF-8 whatever the execution character set.
#define MARVOLI_CONTROL_NAME(name) u8"" #name,
constexpr std::array<std::u8string_view, control_count> names{MARVOLI_MAIN_WINDOW_CONTROLS(MARVOLI_CONTROL_NAME)};
#undef MARVOLI_CONTROL_NAME

}  // namespace

std::string_view control_name(Control control)
{
    const int index = index_of(control);
    if (index < 0 || index >= control_count) return "?";
    return {reinterpret_cast<const char*>(names[index].data()), names[index].size()};
}
