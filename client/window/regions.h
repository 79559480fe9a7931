#pragma once
// The region list of the Panda and Piggy pages and the codes the services take.

#include <span>
#include <string>
#include <string_view>

inline constexpr int region_count = 31;

// The 31 items in list order (GBK).
std::span<const std::string_view> region_items();

// Index 0 (the prompt) gives "-11", 1 (nationwide) "-1", k = 2..30 gives k - 1;
// any other index gives the empty text.
std::string region_code(int index);
