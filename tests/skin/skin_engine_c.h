#pragma once
// The skin engine's C interfaces, for tests that run its logic on the host.

extern "C" {
#include "client/skin/engine/skin_description.h"
#include "client/skin/engine/skin_palette.h"
}

#include <fstream>
#include <iterator>
#include <string>

// The shipped skin description, as written in the repository.
inline std::string read_skin_description()
{
    std::ifstream in(MARVOLI_SKIN_DESCRIPTION, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool parse(const std::string& text, skin_description& out)
{
    return skin_parse_description(text.data(), static_cast<unsigned>(text.size()), &out) == 1;
}
