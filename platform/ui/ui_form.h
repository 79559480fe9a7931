#pragma once
// A top-level window built from UiControlPlacement rows, with the operations
// programs perform on its controls. Controls are named by the index add()
// returned. All texts in and out are GBK; conversion happens inside.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/ui/ui_control_placement.h"

class Fl_Double_Window;
class Fl_Text_Buffer;
class Fl_Widget;

class UiForm {
public:
    // `x_class` is an ASCII class name by which tools can find the window on X.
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
    // item again included).
    void on_event(int control, std::function<void()> handler);

    std::string text(int control) const;
    int chosen_index(int control) const;
    void append_text(int control, std::string_view text);
    void replace_text(int control, std::string_view text);
    bool set_picture(int control, const Bytes& png);
    void disable(int control);
    void select_page(int pages, int index);
    void set_caption(std::string_view caption);
    std::string caption() const;

    void show();

private:
    struct Control;
    static void dispatch(Fl_Widget* widget, void* control);

    // Destroyed after the window, since the edit boxes keep pointers to the buffers.
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<Fl_Double_Window> window_;
};
