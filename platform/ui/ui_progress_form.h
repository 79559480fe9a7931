#pragma once
// A small fixed window that shows the progress of one task: a progress bar on
// top, below it a titled frame holding a text label, and a Cancel button.
// Sizes and positions come from the program. Texts are GBK; conversion happens
// inside. Use it on the GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct UiRect {
    int x, y, w, h;
};

struct UiProgressFormLayout {
    UiRect window;
    UiRect bar;
    UiRect frame;  // the titled frame, in the window
    std::string_view frame_title;
    UiRect label;     // the label, relative to the frame
    UiRect cancel{};  // the Cancel button, in the window; no button when its width is 0
    std::string_view cancel_text;
};

class UiProgressForm {
public:
    // `x_class` is an ASCII class name by which tools can find the window on X.
    UiProgressForm(const UiProgressFormLayout& layout, std::string_view caption, std::string_view x_class);
    ~UiProgressForm();
    UiProgressForm(const UiProgressForm&) = delete;
    UiProgressForm& operator=(const UiProgressForm&) = delete;

    void set_caption(std::string_view caption);
    std::string caption() const;
    // The label shows the text from its top left corner, wrapped at its width.
    void set_label(std::string_view text);
    std::string label() const;
    // The bar's range; its position is kept within it.
    void set_progress_range(int minimum, int maximum);
    void set_progress(int position);
    int progress() const;
    // A text drawn across the middle of the bar (GBK).
    void set_progress_text(std::string_view text);
    std::string progress_text() const;
    std::string frame_title() const;
    // The Cancel button's text; empty without one.
    std::string cancel_text() const;

    // Called (on the GUI thread) when the user presses the Cancel button or the
    // window's close box; the window stays open until the program closes it.
    // Without a handler the close box closes the window.
    void set_close_handler(std::function<void()> handler);

    void show();

private:
    struct Parts;  // the window and its controls, defined by the toolkit binding
    std::unique_ptr<Parts> parts_;
};
