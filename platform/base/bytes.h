#pragma once
// The one byte-buffer type of the system: answer bodies, PNG data, UTF-16 units.
// Unlike a text it may hold zero bytes.

#include <cstdint>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string_view as_text_view(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
