#pragma once
// What the updater's threads do with its window: the caption, the label
// 透明标签_更新内容, the progress bar 进度条1, message boxes and questions. Every
// operation may be called from any thread; the toolkit's implementation
// (ui_update_window.h) carries it out on the GUI thread, and tests put a
// recording fake in its place.

#include <cstdint>
#include <string_view>

class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;

    virtual void set_caption(std::string_view caption) = 0;
    // The text of 透明标签_更新内容.
    virtual void set_label(std::string_view text) = 0;
    // The range of 进度条1; the bar keeps its position within it.
    virtual void set_progress_range(int minimum, int maximum) = 0;
    virtual void set_progress(int position) = 0;
    // The bytes received so far, shown on the bar beside its percentage.
    virtual void set_received_bytes(std::uint64_t bytes) = 0;
    // One OK button, caption "信息："; returns once the user has closed it.
    virtual void message_box(std::string_view text) = 0;
    // Buttons "是" and "否", caption "信息："; true when the user chose "是".
    virtual bool ask(std::string_view question) = 0;
    // Ends the program: the window closes and the message loop ends.
    virtual void end_program() = 0;
};
