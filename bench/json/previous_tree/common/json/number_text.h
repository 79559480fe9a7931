#pragma once
// Numbers as JavaScript's Number-to-String conversion writes them: the shortest
// digits that read back as the same double, "1", "2.5", "1e+21", "1e-7".

#include <string>

namespace detail {

void append_number_text(double value, std::string& out);
std::string number_text(double value);

}  // namespace detail
