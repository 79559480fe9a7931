#pragma once
// The updater's window on the toolkit: 进度条1, 分组框1 "更新内容：" and
// 透明标签_更新内容 at their design places, caption "在线更新". Calls from any
// thread are handed to the GUI thread; progress reports are merged so that a
// fast download does not flood the GUI thread with positions it would
// overwrite at once.

#include <atomic>

#include "platform/ui/ui_progress_form.h"
#include "updater/update_window.h"

// The design of the window (pixels; the label relative to the group box).
extern const UiProgressFormLayout update_window_layout;
inline constexpr std::string_view update_window_caption = "在线更新";

class UiUpdateWindow : public UpdateWindow {
public:
    UiUpdateWindow();

    void set_caption(std::string_view caption) override;
    void set_label(std::string_view text) override;
    void set_progress_range(int minimum, int maximum) override;
    void set_progress(int position) override;
    void message_box(std::string_view text) override;
    void end_program() override;

    // On the GUI thread.
    void show();

private:
    UiProgressForm form_;
    std::atomic<int> latest_position_{0};
    std::atomic<bool> position_pending_{false};
};
