#include "platform/ui/ui_progress_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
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
        if (damage() & ~FL_DAMAGE_CHILD) {
            fl_push_clip(x(), y(), w(), h());
            fl_color(color());
            fl_rectf(x(), y(), w(), h());
            draw_box(FL_ENGRAVED_FRAME, x(), y() + title_height / 2, w(), h() - title_height / 2, color());
            if (const char* title = label()) {
                fl_font(labelfont(), labelsize());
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

struct UiProgressForm::Parts {
    std::unique_ptr<Fl_Double_Window> window;
    Fl_Progress* bar = nullptr;  // owned by the window
    Fl_Group* frame = nullptr;
    Fl_Box* label = nullptr;
    Fl_Button* cancel = nullptr;
    std::function<void()> on_close;
};

UiProgressForm::UiProgressForm(const UiProgressFormLayout& layout, std::string_view caption, std::string_view x_class)
    : parts_(std::make_unique<Parts>())
{
    Fl_Group::current(nullptr);
    const UiRect& w = layout.window;
    parts_->window = std::make_unique<Fl_Double_Window>(w.x, w.y, w.w, w.h);
    parts_->window->xclass(std::string(x_class).c_str());
    // The toolkit closes a window on Escape; this one closes only by its close box.
    parts_->window->callback(
        [](Fl_Widget* window, void* data) {
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            auto* parts = static_cast<Parts*>(data);
            if (parts->on_close) {
                parts->on_close();
            } else {
                window->hide();
            }
        },
        parts_.get());

    parts_->bar = new Fl_Progress(layout.bar.x, layout.bar.y, layout.bar.w, layout.bar.h);
    parts_->bar->minimum(0);
    parts_->bar->maximum(100);
    parts_->bar->value(0);
    parts_->bar->selection_color(FL_DARK_GREEN);

    const UiRect& f = layout.frame;
    parts_->frame = new TitledFrame(f.x, f.y, f.w, f.h);
    parts_->frame->copy_label(to_ui_text(layout.frame_title).c_str());
    parts_->frame->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);  // drawn by the frame itself
    parts_->label = new Fl_Box(f.x + layout.label.x, f.y + layout.label.y, layout.label.w, layout.label.h);
    parts_->label->box(FL_NO_BOX);
    parts_->label->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    parts_->frame->end();
    parts_->frame->resizable(nullptr);

    if (layout.cancel.w > 0) {
        const UiRect& c = layout.cancel;
        parts_->cancel = new Fl_Button(c.x, c.y, c.w, c.h);
        parts_->cancel->copy_label(to_ui_text(layout.cancel_text).c_str());
        parts_->cancel->callback(
            [](Fl_Widget*, void* data) {
                auto* parts = static_cast<Parts*>(data);
                if (parts->on_close) parts->on_close();
            },
            parts_.get());
    }

    parts_->window->end();
    set_caption(caption);
}

UiProgressForm::~UiProgressForm() = default;

void UiProgressForm::set_caption(std::string_view caption) { parts_->window->copy_label(to_ui_text(caption).c_str()); }

std::string UiProgressForm::caption() const
{
    const char* label = parts_->window->label();
    return label ? from_ui_text(label) : std::string{};
}

void UiProgressForm::set_label(std::string_view text)
{
    parts_->label->copy_label(to_ui_text(text).c_str());
    // A transparent label leaves its old text behind unless what lies under it is drawn again.
    parts_->frame->redraw();
}

std::string UiProgressForm::label() const
{
    const char* text = parts_->label->label();
    return text ? from_ui_text(text) : std::string{};
}

std::string UiProgressForm::frame_title() const
{
    const char* text = parts_->frame->label();
    return text ? from_ui_text(text) : std::string{};
}

void UiProgressForm::set_progress_range(int minimum, int maximum)
{
    parts_->bar->minimum(static_cast<float>(minimum));
    parts_->bar->maximum(static_cast<float>(maximum));
    set_progress(progress());
}

void UiProgressForm::set_progress(int position)
{
    const int low = static_cast<int>(parts_->bar->minimum());
    const int high = static_cast<int>(parts_->bar->maximum());
    parts_->bar->value(static_cast<float>(std::clamp(position, std::min(low, high), std::max(low, high))));
}

int UiProgressForm::progress() const { return static_cast<int>(parts_->bar->value()); }

void UiProgressForm::set_progress_text(std::string_view text) { parts_->bar->copy_label(to_ui_text(text).c_str()); }

std::string UiProgressForm::progress_text() const
{
    const char* text = parts_->bar->label();
    return text ? from_ui_text(text) : std::string{};
}

std::string UiProgressForm::cancel_text() const
{
    const char* text = parts_->cancel != nullptr ? parts_->cancel->label() : nullptr;
    return text ? from_ui_text(text) : std::string{};
}

void UiProgressForm::set_close_handler(std::function<void()> handler) { parts_->on_close = std::move(handler); }

void UiProgressForm::show() { parts_->window->show(); }
