#include "platform/native_module/native_call.h"

namespace native_detail {

// The x64 convention has the caller reserve and remove the argument space, so
// an ordinary call with ten arguments suits every function of up to ten
// parameters; the ones it does not take are never read.
std::uintptr_t call_with_ten_words(std::uintptr_t function, const std::array<std::uintptr_t, 10>& words)
{
    using TenWords = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                        std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
    auto target = reinterpret_cast<TenWords>(function);
    return target(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8], words[9]);
}

}  // namespace native_detail
