// Times the skin's start in a freshly started process, as the client does it:
// making the client's MemoryModule and the emulated machine, loading the skin
// engine, and applying the skin with the toolkit's theme. Prints the three
// phases in milliseconds on one line; exits 1 when the engine did not load.
// client_startup_bench runs it (a fork of the bench itself would time the
// copy-on-write faults of the bench's own memory as well).

#include <chrono>
#include <cstdio>

#include "client/skin/skin_binding.h"
#include "client/skin/ui_skin_theme.h"
#include "platform/x86/x86_machine.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    auto since_mark = [&mark] {
        const auto now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
        return ms;
    };
    make_client_module();
    set_skin_theme(&ui_skin_theme());
    module_machine();
    const double machine = since_mark();
    load_skin_engine();
    const double load = since_mark();
    apply_skin();
    const double apply = since_mark();
    if (client_module->base() == 0) return 1;
    std::printf("%.3f %.3f %.3f\n", machine, load, apply);
    return 0;
}
