#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_threads_backend.h"
#include "platform/ui/ui_win32.h"

namespace {

constexpr UINT run_handed_work_message = WM_APP + 2;

std::atomic<HWND> receiver{};

std::mutex queue_mutex;
std::deque<std::function<void()>> handed_work;

// Runs what was handed over so far, in order; work handed over meanwhile
// comes with its own message.
void run_handed_work()
{
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(queue_mutex);
            if (handed_work.empty()) return;
            work = std::move(handed_work.front());
            handed_work.pop_front();
        }
        work();
    }
}

LRESULT CALLBACK receiver_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_handed_work_message) {
        run_handed_work();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A message-only window of the GUI thread: posted messages reach it through
// every message loop, a modal box's included.
HWND make_receiver()
{
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = receiver_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"MarvoliHandedWork";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           window_class.hInstance, nullptr);
}

}  // namespace

void ui_enable_threads()
{
    ui_mark_gui_thread();
    if (receiver.load() == nullptr) receiver = make_receiver();
}

bool ui_post_later(std::function<void()> work)
{
    const HWND target = receiver.load();
    if (target == nullptr) return false;
    {
        const std::lock_guard lock(queue_mutex);
        handed_work.push_back(std::move(work));
    }
    // A full message queue refuses the post: try again once the GUI thread has drained it.
    while (!PostMessageW(target, run_handed_work_message, 0, 0)) Sleep(1);
    return true;
}

void ui_backend_hand_over(std::function<void()> work) { ui_post_later(std::move(work)); }

void ui_quit()
{
    ui_post([] {
        // Each window destroyed leaves the registry; the last one ends the loop.
        while (HWND window = ui_main_window()) DestroyWindow(window);
    });
}
