#include "platform/base/percent_encoding.h"

#include <algorithm>

namespace {

std::string percent_encoded(std::string_view text, bool spaces_too)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (is_control_byte(value) || (spaces_too && value == ' ')) {
            encoded += '%';
            // High four bits first, then the low four: 0x7F becomes "%7F".
            encoded += hex[value >> 4];
            encoded += hex[value & 15];
        } else {
            // "%" itself is copied, so a "%0D" already in the text is not encoded again.
            encoded += byte;
        }
    }
    return encoded;
}

}  // namespace

bool breaks_header_line(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return is_control_byte(value) && value != '\t';
    });
}

std::string escape_control_bytes(std::string_view text) { return percent_encoded(text, false); }

std::string escape_control_bytes_and_spaces(std::string_view text) { return percent_encoded(text, true); }

std::string without_control_bytes(std::string_view text)
{
    std::string clean;
    for (char byte : text) {
        if (!is_control_byte(static_cast<unsigned char>(byte))) {
            clean += byte;
        }
    }
    return clean;
}
