#include "common/module/call_address.h"

#include "common/module/module_ownership.h"

#include <algorithm>
#include <array>

ModuleWord call_address(ModuleAddress function, std::span<const ModuleWord> values)
{
    std::array<ModuleWord, 10> words{};
    // Too many values: nothing is called.
    if (values.size() > words.size()) return 0;
    std::copy(values.begin(), values.end(), words.begin());
    return module_detail::call_owned_by(module_detail::image_holding(function), function, words).value;
}

ModuleWord call_address(ModuleAddress function, std::initializer_list<ModuleWord> values)
{
    return call_address(function, std::span(values.begin(), values.size()));
}
