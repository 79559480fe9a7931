#pragma once
// The main window on screen: every control of the layout built with the
// toolkit binding, the start picture in 图片框1, and every event routed to
// on_control_event().

#include "client/window/main_window.h"
#include "platform/ui/ui_form.h"
#include "platform/ui/ui_timer.h"

class UiMainWindow : public MainWindow {
public:
    UiMainWindow();

    std::string text(Control control) const override;
    int chosen_index(Control control) const override;
    void append_text(Control control, std::string_view text) override;
    void replace_text(Control control, std::string_view text) override;
    bool set_picture(const Bytes& png) override;
    void show_start_picture() override;
    void set_picture_caption(std::string_view text) override;
    void set_picture_covered(bool covered) override;
    void set_checked(Control radio, bool checked) override;
    void disable(Control button) override;
    void select_page(Page page) override;
    void message_box(std::string_view text, std::optional<std::string_view> title) override;
    void set_caption(std::string_view caption) override;
    std::string caption() const override;
    void show_busy(bool busy) override;
    void wait_for(const std::function<void()>& work) override;

    void show();

private:
    UiForm form_;
    int waits_ = 0;
    // Keeps the QR code's countdown caption current.
    UiRepeatingTimer countdown_;  // handlers waiting on the network; nested when one runs inside a QR decode
};
