#pragma once
// The system's texts (GBK) to and from UTF-8, straight through UTF-16 units.
// Both read their input up to its first zero byte.

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD, characters GBK lacks become "?", a BOM stays.
std::string utf8_to_gbk(std::string_view utf8);
// The reverse direction, used where GBK texts leave the system as UTF-8 (window toolkit, file names, logs).
std::string gbk_to_utf8(std::string_view text);
