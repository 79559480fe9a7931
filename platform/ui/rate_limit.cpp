/*
 * Passes the first call, then waits out gap_; refused calls don't prolong it.
 */
#include "platform/ui/ui_input_hold.h"

bool RateLimit::due()
{
    const SteadyTime now = clock_();
    if (started_ && now - last_ < gap_) return false;
    started_ = true;
    last_ = now;
    return true;
}
