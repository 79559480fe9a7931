#include "platform/base/module_name.h"

#include "platform/base/ascii.h"

std::string normalised_module_name(std::string_view name)
{
    auto folder_end = name.find_last_of("\\/");
    if (folder_end != std::string_view::npos) name.remove_prefix(folder_end + 1);
    std::string result = to_lower_ascii(name);
    if (!result.empty() && result.find('.') == std::string::npos) result += ".dll";
    return result;
}
