#pragma once
// Character stepping over GBK texts: a byte of 0x80 or above starts a two-byte character.

#include <cstddef>
#include <string_view>

#include "platform/base/gbk_bytes.h"

// The first character boundary at or after byte `at`, counting characters from the start.
inline std::size_t gbk_boundary_at_or_after(std::string_view text, std::size_t at)
{
    std::size_t i = 0;
    while (i < at && i < text.size()) i += gbk_character_length(text, i);
    return i;
}
