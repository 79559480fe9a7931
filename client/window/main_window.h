#pragma once
// What the handlers may do with the main window. The toolkit implements it
// (ui_main_window.h); tests put a recording fake in its place.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/window/controls.h"
#include "client/window/pages.h"
#include "platform/base/bytes.h"

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // An edit box's text, a button's or radio button's caption, or the text of
    // a combo box's chosen item (empty when none is chosen).
    virtual std::string text(Control control) const = 0;
    // The chosen item of a combo box, or -1.
    virtual int chosen_index(Control control) const = 0;
    // Moves the caret to the end of the edit box, inserts `text` there and scrolls it into view.
    virtual void append_text(Control control, std::string_view text) = 0;
    virtual void replace_text(Control control, std::string_view text) = 0;
    // 图片框1 takes PNG bytes as its picture, without caption and not covered;
    // empty or undecodable bytes leave it without one and give false.
    virtual bool set_picture(const Bytes& png) = 0;
    // 图片框1 shows the picture it had at start.
    virtual void show_start_picture() = 0;
    // A line along the bottom of 图片框1; empty removes it.
    virtual void set_picture_caption(std::string_view text) = 0;
    // A covered picture is greyed out so that a code in it can no longer be scanned.
    virtual void set_picture_covered(bool covered) = 0;
    // Turns a radio button on or off without running its handler.
    virtual void set_checked(Control radio, bool checked) = 0;
    virtual void disable(Control button) = 0;
    // Shows the page in 高级选择夹1; its left-hand button, and no other, shows
    // itself selected.
    virtual void select_page(Page page) = 0;
    // One OK button, modal; the caption is `title`, or "信息：" when none is given.
    virtual void message_box(std::string_view text, std::optional<std::string_view> title = std::nullopt) = 0;
    virtual void set_caption(std::string_view caption) = 0;
    // A handler starts (true) or ends (false) a wait on the network. While any
    // wait is under way the window shows a busy cursor; shown at once, without
    // handling other events.
    virtual void show_busy(bool busy) = 0;
    virtual std::string caption() const = 0;
    // Runs `work`, which must not touch the window, and returns when it has
    // returned. The window keeps painting meanwhile but takes no input.
    virtual void wait_for(const std::function<void()>& work) = 0;
};

inline constexpr std::string_view default_message_title = "信息：";
