/*
 * Turns a speed text into a clock that stretches the time passed since its creation.
 */
#include "client/clock_speed.h"

#include <charconv>

SteadyClock clock_at_speed(std::string_view speed, SteadyClock real)
{
    double factor = 0;
    const auto [end, error] = std::from_chars(speed.data(), speed.data() + speed.size(), factor);
    // The whole text must be a number, so "10x" is refused; the negated comparison refuses NaN
    // too.
    if (error != std::errc() || end != speed.data() + speed.size() || !(factor > 1)) return real;
    const SteadyTime start = real();
    return [start, factor, real = std::move(real)] {
        const auto elapsed = std::chrono::duration<double>(real() - start) * factor;
        return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed);
    };
}
