#include "client/window/start_notice.h"

#include <chrono>

#include "client/window/main_window_layout.h"

namespace {

constexpr auto notice_delay = std::chrono::milliseconds(500);
constexpr int notice_width = 260, notice_height = 70;

}  // namespace

StartNotice::StartNotice()
    : timer_(std::make_unique<UiRepeatingTimer>(notice_delay, [this] {
          // Where the main window will be, so that it then takes the notice's place.
          notice_ = std::make_unique<UiForm>(main_window_x, main_window_y, notice_width, notice_height, "Marvoli",
                                             "marvoli-start");
          notice_->add({UiKind::label, ui_window, 10, 20, notice_width - 20, 30, "Marvoli 正在启动，请稍候..."});
          notice_->show();
          timer_.reset();  // once
      }))
{
}

StartNotice::~StartNotice() { end(); }

void StartNotice::end()
{
    timer_.reset();
    notice_.reset();
}
