#pragma once
// What the user sees of a start that keeps him waiting: when the main window is
// not up half a second after the start (a slow app-init answer), a small window
// says that the program is starting, until the main window shows or the
// program ends. A quick start never shows it.

#include <memory>

#include "platform/ui/ui_form.h"
#include "platform/ui/ui_timer.h"

class StartNotice {
public:
    // Counts from now; the event loop or a wait that keeps the windows painted shows the notice.
    StartNotice();
    ~StartNotice();
    StartNotice(const StartNotice&) = delete;
    StartNotice& operator=(const StartNotice&) = delete;

    // The main window is up: the notice goes, or never comes.
    void end();

private:
    std::unique_ptr<UiRepeatingTimer> timer_;
    std::unique_ptr<UiForm> notice_;
};
