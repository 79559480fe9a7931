#pragma once
// A top-level window built from UiControlPlacement rows, with the operations
// programs perform on its controls. Controls are named by the index add()
// returned. All texts in and out are GBK; conversion happens inside.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/ui/ui_control_placement.h"

class UiForm {
public:
    // `x_class` is an ASCII class name by which tools can find the window on X.
    // The window keeps its size: it cannot be resized or maximised.
    UiForm(int x, int y, int w, int h, std::string_view caption, std::string_view x_class);
    ~UiForm();
    UiForm(const UiForm&) = delete;
    UiForm& operator=(const UiForm&) = delete;

    // Builds the control; its container must have been added before. Returns its index.
    int add(const UiControlPlacement& placement);
    // The items of a combo box; none is chosen afterwards.
    void set_items(int combo, std::span<const std::string_view> items);
    // `handler` runs on every click of a button or radio button (a radio that
    // is already on included) and on every choice in a combo box (the same
    // item again included). Input is held while it runs (ui_input_hold.h):
    // clicks and keys that come meanwhile are dropped, so one click runs one
    // handler; a message box it opens still takes its input.
    void on_event(int control, std::function<void()> handler);

    // A single-line edit box gives back exactly the bytes put into it; a
    // multi-line one holds lines broken by CR LF.
    std::string text(int control) const;
    int chosen_index(int control) const;
    void append_text(int control, std::string_view text);
    void replace_text(int control, std::string_view text);
    // A new picture comes plain: without caption, not covered.
    bool set_picture(int control, const Bytes& png);
    // One line of text (GBK) along the bottom of a picture box, the picture then
    // fitted above it; empty removes it.
    void set_picture_caption(int picture_box, std::string_view text);
    // A covered picture is drawn grey, blurred and faded, so that a code in it
    // can no longer be scanned; false shows it as it is again.
    void set_picture_covered(int picture_box, bool covered);
    // A read-only multi-line edit box still selects and copies; it takes no
    // typing, cutting or pasting, and Tab moves the focus out of it.
    void set_read_only(int multi_line_edit, bool read_only);
    // A disabled control that had the keyboard focus hands it on to the next
    // control that takes it, as in a dialog.
    void disable(int control);
    // Gives the control the keyboard focus, now or, before the window is shown,
    // when it is shown.
    void focus(int control);
    // The control with the keyboard focus; -1 when none of the form's has it.
    int focused() const;
    // Turns a radio button on or off without running its handler; turning one
    // on turns its neighbours off. The radio buttons that follow one another in
    // a container are one group and one stop of the Tab key (the one turned on,
    // else the first); the arrow keys move between them and Space turns one on.
    void set_checked(int radio, bool checked);
    // A button that marks the page on show is drawn selected (in the selected-button
    // colours, by default the toolkit's selection colour); false gives it back its plain look.
    void set_selected(int button, bool selected);
    void select_page(int pages, int index);
    void set_caption(std::string_view caption);
    std::string caption() const;
    // The window's icon, from PNG bytes; false (and the icon unchanged) when they do not decode.
    bool set_icon(const Bytes& png);
    // As ui_message_box (ui_toolkit.h), centred over this window, shown yet or not.
    void message_box(std::string_view text, std::optional<std::string_view> title) const;
    // The busy cursor over the window (true) or the usual one (false). It shows
    // at once: pending drawing is flushed, no event is handled.
    void show_busy_cursor(bool busy);

    void show();

private:
    // Both defined by the toolkit binding.
    struct Control;
    struct Window;

    // Destroyed after the window, whose controls may point into them.
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<Window> window_;
};
