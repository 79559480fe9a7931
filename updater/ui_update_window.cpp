#include "updater/ui_update_window.h"

#include <optional>
#include <string>

#include "platform/ui/ui_threads.h"
#include "platform/ui/ui_toolkit.h"

const UiProgressFormLayout update_window_layout{
    .window = {50, 50, 383, 297},
    .bar = {8, 16, 360, 24},
    .frame = {8, 48, 360, 208},
    .frame_title = "更新内容：",
    .label = {10, 19, 328, 176},
};

UiUpdateWindow::UiUpdateWindow() : form_(update_window_layout, update_window_caption, "update") {}

void UiUpdateWindow::set_caption(std::string_view caption)
{
    ui_post([this, text = std::string(caption)] { form_.set_caption(text); });
}

void UiUpdateWindow::set_label(std::string_view text)
{
    ui_post([this, label = std::string(text)] { form_.set_label(label); });
}

void UiUpdateWindow::set_progress_range(int minimum, int maximum)
{
    ui_post([this, minimum, maximum] { form_.set_progress_range(minimum, maximum); });
}

void UiUpdateWindow::set_progress(int position)
{
    latest_position_.store(position);
    // One hand-over at a time carries the latest position when it runs.
    if (position_pending_.exchange(true)) return;
    ui_post([this] {
        position_pending_.store(false);
        form_.set_progress(latest_position_.load());
    });
}

void UiUpdateWindow::message_box(std::string_view text)
{
    ui_call([message = std::string(text)] { ui_message_box(message, std::nullopt); });
}

void UiUpdateWindow::end_program() { ui_quit(); }

void UiUpdateWindow::show() { form_.show(); }
