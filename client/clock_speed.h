#pragma once
// The clock the QR lifetimes run on. MARVOLI_CLOCK_SPEED makes it run that
// many times faster than real time, so that tests and screenshots can watch a
// code count down and expire without waiting three minutes.

#include <string_view>

#include "platform/base/steady_clock_source.h"

// A clock that starts at the real time now and then runs `speed` times as
// fast; the real clock for a speed that is missing, not a number, or not
// above 1.
SteadyClock clock_at_speed(std::string_view speed, SteadyClock real = real_steady_clock());
