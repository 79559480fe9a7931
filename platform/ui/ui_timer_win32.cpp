#include <map>

#include "platform/ui/ui_timer.h"
#include "platform/ui/ui_win32.h"

namespace {

struct RunningTimer {
    void (*on_timeout)(void*);
    void* timer;
};

// The thread timers of this program by the id the system gave them.
std::map<UINT_PTR, RunningTimer>& running_timers()
{
    static std::map<UINT_PTR, RunningTimer> timers;
    return timers;
}

void CALLBACK system_tick(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = running_timers().find(id);
    if (found != running_timers().end()) found->second.on_timeout(found->second.timer);
}

}  // namespace

UiRepeatingTimer::UiRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick)
    : seconds_(std::chrono::duration<double>(period).count()), tick_(std::move(tick))
{
    system_timer_ = SetTimer(nullptr, 0, static_cast<UINT>(period.count()), system_tick);
    if (system_timer_ != 0) running_timers()[system_timer_] = {&UiRepeatingTimer::on_timeout, this};
}

UiRepeatingTimer::~UiRepeatingTimer()
{
    if (system_timer_ == 0) return;
    KillTimer(nullptr, system_timer_);
    running_timers().erase(system_timer_);
}

void UiRepeatingTimer::on_timeout(void* data)
{
    auto* timer = static_cast<UiRepeatingTimer*>(data);
    // The system repeats the timer by itself. A tick that destroys the timer
    // must not destroy the function it runs in.
    const std::function<void()> tick = timer->tick_;
    tick();
}
