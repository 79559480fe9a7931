#pragma once
// The simulator speaks UTF-8 on the wire while the project compiles plain
// literals to GBK; every Chinese text here is written as u8"..." and turned
// into a std::string holding those UTF-8 bytes with this helper.
#include <string>
#include <string_view>

inline std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }
