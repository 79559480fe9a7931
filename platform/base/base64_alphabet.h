#pragma once
// The standard base64 alphabet (RFC 4648): the value of a character is its index.

#include <string_view>

inline constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
