#pragma once
// The one piece of the native machine written for each processor: a call with
// ten argument words that leaves the caller's stack as it was, whether the
// called function removes its arguments (stdcall) or leaves them (cdecl, x64).

#include <array>
#include <cstdint>

namespace native_detail {

std::uintptr_t call_with_ten_words(std::uintptr_t function, const std::array<std::uintptr_t, 10>& words);

}  // namespace native_detail
