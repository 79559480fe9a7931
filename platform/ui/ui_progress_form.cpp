#include "platform/ui/ui_progress_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/ui/ui_text.h"

namespace {

// A group drawn as an engraved frame with its title set into the top line, as
// a classic group box is. The title is measured when drawn, once fonts exist.
class TitledFrame : public Fl_Group {
public:
    TitledFrame(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {}

protected:
    void draw() override
    {
        constexpr int title_height = 14;
        // When only a child has changed, the frame is left alone and draw_children updates that
        // child. Any other damage repaints the ground and frame first, then the children over
        // them.
        if (damage() & ~FL_DAMAGE_CHILD) {
            fl_push_clip(x(), y(), w(), h());
            fl_color(color());
            fl_rectf(x(), y(), w(), h());
            // The frame starts 7 pixels down, half the title's height, so its top line runs
            // through the middle of the title.
            draw_box(FL_ENGRAVED_FRAME, x(), y() + title_height / 2, w(), h() - title_height / 2, color());
            if (const char* title = label()) {
                fl_font(labelfont(), labelsize());
                // Leaves 3 pixels on either side of the text: a title 50 wide clears a strip of
                // 56, which interrupts the frame line behind it.
                const int width = static_cast<int>(fl_width(title)) + 6;
                fl_color(color());
                fl_rectf(x() + 8, y(), width, title_height);
                fl_color(labelcolor());
                fl_draw(title, x() + 8, y(), width, title_height, FL_ALIGN_CENTER);
            }
            fl_pop_clip();
        }
        draw_children();
    }
};

}  // namespace

UiProgressForm::UiProgressForm(const UiProgressFormLayout& layout, std::string_view caption, std::string_view x_class)
{
    Fl_Group::current(nullptr);
    const UiRect& w = layout.window;
    window_ = std::make_unique<Fl_Double_Window>(w.x, w.y, w.w, w.h);
    window_->xclass(std::string(x_class).c_str());
    // The toolkit closes a window on Escape; this one closes only by its close box.
    window_->callback([](Fl_Widget* window, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        window->hide();
    });

    bar_ = new Fl_Progress(layout.bar.x, layout.bar.y, layout.bar.w, layout.bar.h);
    bar_->minimum(0);
    bar_->maximum(100);
    bar_->value(0);
    bar_->selection_color(FL_DARK_GREEN);

    const UiRect& f = layout.frame;
    frame_ = new TitledFrame(f.x, f.y, f.w, f.h);
    frame_->copy_label(to_ui_text(layout.frame_title).c_str());
    frame_->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);  // drawn by the frame itself
    label_ = new Fl_Box(f.x + layout.label.x, f.y + layout.label.y, layout.label.w, layout.label.h);
    label_->box(FL_NO_BOX);
    label_->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    frame_->end();
    frame_->resizable(nullptr);

    window_->end();
    set_caption(caption);
}

// Defined here, where Parts is complete, because the unique_ptr needs the full type to delete it.
UiProgressForm::~UiProgressForm() = default;

void UiProgressForm::set_caption(std::string_view caption) { window_->copy_label(to_ui_text(caption).c_str()); }

std::string UiProgressForm::caption() const
{
    const char* label = window_->label();
    return label ? from_ui_text(label) : std::string{};
}

void UiProgressForm::set_label(std::string_view text)
{
    label_->copy_label(to_ui_text(text).c_str());
    // A transparent label leaves its old text behind unless what lies under it is drawn again.
    frame_->redraw();
}

std::string UiProgressForm::label() const
{
    const char* text = label_->label();
    return text ? from_ui_text(text) : std::string{};
}

std::string UiProgressForm::frame_title() const
{
    const char* text = frame_->label();
    return text ? from_ui_text(text) : std::string{};
}

void UiProgressForm::set_progress_range(int minimum, int maximum)
{
    bar_->minimum(static_cast<float>(minimum));
    bar_->maximum(static_cast<float>(maximum));
    set_progress(progress());
}

void UiProgressForm::set_progress(int position)
{
    const int low = static_cast<int>(bar_->minimum());
    const int high = static_cast<int>(bar_->maximum());
    bar_->value(static_cast<float>(std::clamp(position, std::min(low, high), std::max(low, high))));
}

int UiProgressForm::progress() const { return static_cast<int>(bar_->value()); }

void UiProgressForm::set_progress_text(std::string_view text) { bar_->copy_label(to_ui_text(text).c_str()); }

std::string UiProgressForm::progress_text() const
{
    const char* text = bar_->label();
    return text ? from_ui_text(text) : std::string{};
}

void UiProgressForm::show() { window_->show(); }
