#pragma once
// What the fuzz targets share: one input is a flags byte that picks options,
// then texts separated by zero bytes (the last text keeps any further zero
// bytes). Seeds stay readable and easy to write by hand:
//   printf '\001Set-Cookie: a=1\000b=2' > fuzz/corpus/<target>/name
// A broken property of the code under test ends the run like a crash would.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

struct Input {
    std::uint8_t flags = 0;
    std::vector<std::string_view> texts;

    bool flag(int bit) const { return (flags >> bit) & 1; }
    std::string_view text(std::size_t index) const { return index < texts.size() ? texts[index] : std::string_view(); }
};

// Splits after the flags byte into at most `max_texts` texts (at least one).
inline Input split_input(const std::uint8_t* data, std::size_t size, std::size_t max_texts)
{
    Input input;
    if (size == 0) return input;
    input.flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (input.texts.size() + 1 < max_texts) {
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) break;
        input.texts.push_back(rest.substr(0, zero));
        rest.remove_prefix(zero + 1);
    }
    input.texts.push_back(rest);
    return input;
}

// Stops the run (libFuzzer saves the input) when a property does not hold.
inline void check(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", property);
        std::abort();
    }
}

}  // namespace fuzz
