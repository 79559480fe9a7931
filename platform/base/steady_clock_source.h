#pragma once
// Where code that measures elapsed time reads the time from, so that tests and
// demonstrations can put it at any moment instead of waiting for it.

#include <chrono>
#include <functional>

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;

inline SteadyClock real_steady_clock()
{
    return [] { return std::chrono::steady_clock::now(); };
}
