#include "common/module/memory_module.h"

#include "common/module/module_ownership.h"

#include <algorithm>
#include <array>

std::uint32_t call_address(std::uint32_t function, std::span<const std::uint32_t> values)
{
    std::array<std::uint32_t, 10> words{};
    if (values.size() > words.size()) return 0;
    std::copy(values.begin(), values.end(), words.begin());
    return module_detail::call_owned_by(module_detail::image_holding(function), function, words).value;
}

std::uint32_t call_address(std::uint32_t function, std::initializer_list<std::uint32_t> values)
{
    return call_address(function, std::span(values.begin(), values.size()));
}
