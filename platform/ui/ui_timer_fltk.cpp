#include "platform/ui/ui_timer.h"

#include <FL/Fl.H>

UiRepeatingTimer::UiRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick)
    : seconds_(std::chrono::duration<double>(period).count()), tick_(std::move(tick))
{
    Fl::add_timeout(seconds_, &UiRepeatingTimer::on_timeout, this);
}

UiRepeatingTimer::~UiRepeatingTimer() { Fl::remove_timeout(&UiRepeatingTimer::on_timeout, this); }

void UiRepeatingTimer::on_timeout(void* data)
{
    auto* timer = static_cast<UiRepeatingTimer*>(data);
    // Scheduled from the moment this one was due, so ticks do not drift; and
    // before the tick, which may end the timer (its destructor removes it).
    Fl::repeat_timeout(timer->seconds_, &UiRepeatingTimer::on_timeout, timer);
    // A tick that destroys the timer must not destroy the function it runs in.
    const std::function<void()> tick = timer->tick_;
    tick();
}
