#pragma once
// Whether a list (cut the way the code under test cuts it: GBK-aware, no
// empty last piece after a final separator) holds some item twice.

#include <algorithm>
#include <string>
#include <vector>

#include "common/text/text_primitives.h"

namespace fuzz {

inline bool has_repeated_item(std::string_view list, std::string_view separator)
{
    std::vector<std::string> items = split_text(list, separator);
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) != items.end();
}

}  // namespace fuzz
