#include "common/install/release_version.h"

#include <algorithm>

bool is_newer_version(std::string_view own, std::string_view announced)
{
    return std::lexicographical_compare(own.begin(), own.end(), announced.begin(), announced.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
}
