#include "updater/ui_update_window.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_toolkit.h"
#include "updater/update_state.h"

const UiProgressFormLayout update_window_layout{
    // 383 x 297 in the design, less the frame's 34 pixels of caption and borders
    // (as for the main window), so no empty strip is left under the group box;
    // then a row below it for the Cancel button, right-aligned with the group box.
    .window = {50, 50, 383, 297 - 34 + update_cancel_row},
    .bar = {8, 16, 360, 24},
    .frame = {8, 48, 360, 208},
    .frame_title = "更新内容：",
    .label = {10, 19, 328, 176},
    .cancel = {8 + 360 - 80, 48 + 208 + 6, 80, 26},
    .cancel_text = "取消",
};

std::string progress_bar_text(int position, int minimum, int maximum, std::uint64_t received_bytes)
{
    const long long span = static_cast<long long>(maximum) - minimum;
    // The upper bound is raised to at least 0, since clamp needs ordered bounds even when the
    // range is reversed.
    const long long done = std::clamp<long long>(static_cast<long long>(position) - minimum, 0, std::max(span, 0LL));
    // In a range of 0 to 1000, position 250 shows 25% and 1500 is held at 100%. An empty range
    // shows 0% instead of dividing by zero.
    const long long percent = span > 0 ? done * 100 / span : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%lld%%  %.1f MB", percent,
                  static_cast<double>(received_bytes) / (1024.0 * 1024.0));
    return text;
}

UiUpdateWindow::UiUpdateWindow() : form_(update_window_layout, update_window_caption, "update")
{
    // Until the update has settled, cancelling (or closing) leaves the end to
    // the worker: it stops the download and offers the old client.
    form_.set_close_handler([this] {
        if (update_settled.load()) {
            ui_quit();
            return;
        }
        if (!update_cancelled.load()) form_.set_caption("正在取消...");
        request_update_cancel();
    });
}

void UiUpdateWindow::set_caption(std::string_view caption)
{
    // The text is copied because the caller's view may be gone when the task runs.
    ui_post([this, text = std::string(caption)] { form_.set_caption(text); });
}

void UiUpdateWindow::set_label(std::string_view text)
{
    ui_post([this, label = std::string(text)] { form_.set_label(label); });
}

void UiUpdateWindow::set_progress_range(int minimum, int maximum)
{
    ui_post([this, minimum, maximum] {
        // The range is written in the posted task, where the bar text also reads it, so these two
        // fields need no atomics.
        minimum_ = minimum;
        maximum_ = maximum;
        form_.set_progress_range(minimum, maximum);
    });
}

void UiUpdateWindow::set_progress(int position)
{
    // Stored before the update is requested, so an update already pending can still pick it up.
    latest_position_.store(position);
    post_bar_update();
}

void UiUpdateWindow::set_received_bytes(std::uint64_t bytes)
{
    received_bytes_.store(bytes);
    post_bar_update();
}

void UiUpdateWindow::post_bar_update()
{
    // One hand-over at a time carries the latest position and count when it runs.
    if (bar_update_pending_.exchange(true)) return;
    ui_post([this] {
        // Cleared before the values are read: a report arriving later then posts a new update.
        // Clearing afterwards could lose the final position.
        bar_update_pending_.store(false);
        form_.set_progress(latest_position_.load());
        form_.set_progress_text(progress_bar_text(form_.progress(), minimum_, maximum_, received_bytes_.load()));
    });
}

void UiUpdateWindow::message_box(std::string_view text)
{
    ui_call([message = std::string(text)] { ui_message_box(message, std::nullopt); });
}

bool UiUpdateWindow::ask(std::string_view question)
{
    bool yes = false;
    // Writing to the local through a reference relies on ui_call returning only after the task has
    // run; a posted task would not do.
    ui_call([&yes, text = std::string(question)] { yes = ui_question_box(text); });
    return yes;
}

void UiUpdateWindow::end_program() { ui_quit(); }

void UiUpdateWindow::show() { form_.show(); }
