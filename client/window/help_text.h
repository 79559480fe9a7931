#pragma once
// The text of the help page (GBK, lines joined by CR LF).

#include <string_view>

std::string_view help_text();
