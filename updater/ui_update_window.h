#pragma once
// The updater's window on the toolkit: 进度条1, 分组框1 "更新内容：" and
// 透明标签_更新内容 at their design places, caption "在线更新", and a Cancel
// button "取消" below them. The Cancel button and the close box cancel the
// update until it has settled, and close the window afterwards. Calls from any
// thread are handed to the GUI thread; progress reports are merged so that a
// fast download does not flood the GUI thread with positions it would
// overwrite at once.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ui/ui_progress_form.h"
#include "updater/update_window.h"

// The design of the window (pixels; the label relative to the group box). The
// window's own size is its drawing area: the design's outer size less the frame
// the window manager draws around it.
extern const UiProgressFormLayout update_window_layout;
// The height the row of the Cancel button adds below the design's window.
inline constexpr int update_cancel_row = 36;
inline constexpr std::string_view update_window_caption = "在线更新";

// The text on the bar: its position as a whole percentage of the range (kept
// within 0 to 100), then the megabytes received with one decimal.
std::string progress_bar_text(int position, int minimum, int maximum, std::uint64_t received_bytes);

class UiUpdateWindow : public UpdateWindow {
public:
    UiUpdateWindow();

    void set_caption(std::string_view caption) override;
    void set_label(std::string_view text) override;
    void set_progress_range(int minimum, int maximum) override;
    void set_progress(int position) override;
    void set_received_bytes(std::uint64_t bytes) override;
    void message_box(std::string_view text) override;
    bool ask(std::string_view question) override;
    void end_program() override;

    // On the GUI thread.
    void show();

private:
    // Merges the bar's changes into one hand-over to the GUI thread at a time.
    void post_bar_update();

    UiProgressForm form_;
    std::atomic<int> latest_position_{0};
    std::atomic<std::uint64_t> received_bytes_{0};
    std::atomic<bool> bar_update_pending_{false};
    int minimum_ = 0, maximum_ = 100;  // GUI thread only
};
