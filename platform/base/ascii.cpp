#include "platform/base/ascii.h"

#include "platform/base/gbk_bytes.h"

namespace {

std::string convert_ascii_case(std::string_view text, char first, char last, int shift)
{
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); i += gbk_character_length(result, i)) {
        if (result[i] >= first && result[i] <= last) result[i] = static_cast<char>(result[i] + shift);
    }
    return result;
}

}  // namespace

std::string to_lower_ascii(std::string_view text) { return convert_ascii_case(text, 'A', 'Z', 'a' - 'A'); }

std::string to_upper_ascii(std::string_view text) { return convert_ascii_case(text, 'a', 'z', 'A' - 'a'); }
