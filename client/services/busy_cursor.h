#pragma once
// Keeps the busy cursor over the main window while a handler waits on the
// network, and ends that wait on every way out of the scope.

#include "client/window/main_window.h"

class BusyCursor {
public:
    explicit BusyCursor(MainWindow& window) : window_(window) { window_.show_busy(true); }
    ~BusyCursor() { window_.show_busy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    MainWindow& window_;
};
