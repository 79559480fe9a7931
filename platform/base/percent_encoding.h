#pragma once
// Control bytes and their percent-encoding: the one rule for keeping a text that
// came from outside from breaking the header line or the request line it is put
// into. Only control bytes (and, for a request target, spaces) change; every other
// byte, GBK bytes included, stays as it is.

#include <string>
#include <string_view>

// Below 0x20, and 0x7F.
constexpr bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// `text` with every control byte left out: an agent name that stays one header value.
std::string without_control_bytes(std::string_view text);

// True when `text` holds a control byte other than a tab: put into a header line,
// it would end that line or break it.
bool breaks_header_line(std::string_view text);

// Each control byte written as "%" and two upper-case hex digits ("\r" -> "%0D"):
// an address quoted in a header line cannot end that line.
std::string escape_control_bytes(std::string_view text);

// The same, spaces included (" " -> "%20"): a request target that stays one word
// of the request line. Nothing is cut, "#" and what follows included.
std::string escape_control_bytes_and_spaces(std::string_view text);
