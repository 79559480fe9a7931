#pragma once
// An update window that moves nothing on screen but takes every report, as the
// real window does, for timing the updater's download alone.

#include "updater/update_window.h"

class CountingWindow : public UpdateWindow {
public:
    void set_caption(std::string_view) override {}
    void set_label(std::string_view) override {}
    void set_progress_range(int, int) override {}
    void set_progress(int position) override { last = position; }
    void set_received_bytes(std::uint64_t) override {}
    void message_box(std::string_view) override {}
    bool ask(std::string_view) override { return false; }
    void end_program() override {}
    volatile int last = 0;
};
