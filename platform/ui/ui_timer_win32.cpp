#include <map>

#include "platform/ui/ui_timer.h"
#include "platform/ui/ui_win32.h"

namespace {

// The thread timers of this program by the id the system gave them.
std::map<UINT_PTR, UiRepeatingTimer*>& running_timers()
{
    static std::map<UINT_PTR, UiRepeatingTimer*> timers;
    return timers;
}

}  // namespace

UiRepeatingTimer::UiRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick)
    : seconds_(std::chrono::duration<double>(period).count()), tick_(std::move(tick))
{
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(period.count()), [](HWND, UINT, UINT_PTR id, DWORD) {
        const auto found = running_timers().find(id);
        if (found != running_timers().end()) found->second->on_timeout(found->second);
    });
    system_timer_ = id;
    if (id != 0) running_timers()[id] = this;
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
