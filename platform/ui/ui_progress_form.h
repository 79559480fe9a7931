#pragma once
// A small fixed window that shows the progress of one task: a progress bar on
// top and, below it, a titled frame holding a text label. Sizes and positions
// come from the program; the window has no buttons and closes by its close box.
// Texts are GBK; conversion happens inside. Use it on the GUI thread only.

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
    UiRect label;  // the label, relative to the frame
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

    void show();

private:
    struct Parts;  // the window and its controls, defined by the toolkit binding
    std::unique_ptr<Parts> parts_;
};
