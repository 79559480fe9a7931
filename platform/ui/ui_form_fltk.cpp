#include "platform/ui/ui_form.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ui/picture_box_fltk.h"
#include "platform/ui/png_decode.h"
#include "platform/ui/ui_input_hold.h"
#include "platform/ui/ui_message_box_fltk.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_text_box_fltk.h"
#include "platform/ui/ui_theme_widgets_fltk.h"

struct UiForm::Window : Fl_Double_Window {
    using Fl_Double_Window::Fl_Double_Window;
    Fl_Widget* focus_when_shown = nullptr;
};

namespace {

// A radio button of a group, the radio buttons that follow one another in a
// container: the group is one stop of the Tab key (the button that is on, else
// the first), the arrow keys move between its buttons, Space turns one on.
class UiRadioButton : public Fl_Round_Button {
public:
    using Fl_Round_Button::Fl_Round_Button;
    int handle(int event) override;
};

bool is_radio(const Fl_Widget* widget) { return dynamic_cast<const UiRadioButton*>(widget) != nullptr; }

std::vector<Fl_Widget*> radio_group_of(Fl_Widget* radio)
{
    Fl_Group* parent = radio->parent();
    if (parent == nullptr) return {radio};
    int first = parent->find(radio);
    while (first > 0 && is_radio(parent->child(first - 1))) --first;
    std::vector<Fl_Widget*> group;
    for (int i = first; i < parent->children() && is_radio(parent->child(i)); ++i) group.push_back(parent->child(i));
    return group;
}

Fl_Widget* tab_stop_of(const std::vector<Fl_Widget*>& group)
{
    for (Fl_Widget* member : group)
        if (static_cast<Fl_Button*>(member)->value() != 0) return member;
    return group.front();
}

int UiRadioButton::handle(int event)
{
    // The keys bring the focus (Tab, or arrows from another control) only to the group's stop.
    if (event == FL_FOCUS && Fl::event() == FL_KEYBOARD && tab_stop_of(radio_group_of(this)) != this) return 0;
    if (event == FL_KEYBOARD) {
        const int key = Fl::event_key();
        const bool back = key == FL_Left || key == FL_Up;
        if (back || key == FL_Right || key == FL_Down) {
            const std::vector<Fl_Widget*> group = radio_group_of(this);
            const auto count = static_cast<int>(group.size());
            const int at = static_cast<int>(std::find(group.begin(), group.end(), this) - group.begin());
            for (int step = 1; step < count; ++step) {
                Fl_Widget* next = group[static_cast<std::size_t>((at + (back ? count - step : step)) % count)];
                if (!next->visible_r() || !next->active_r()) continue;
                Fl::focus(next);
                redraw();
                next->redraw();
                break;
            }
            return 1;
        }
    }
    return Fl_Round_Button::handle(event);
}

// The kinds of control that take the keyboard focus.
bool takes_focus(UiKind kind)
{
    switch (kind) {
    case UiKind::button:
    case UiKind::single_line_edit:
    case UiKind::multi_line_edit:
    case UiKind::radio:
    case UiKind::combo: return true;
    default: return false;
    }
}

}  // namespace

struct UiForm::Control {
    UiKind kind;
    Fl_Widget* widget = nullptr;             // owned by its parent group
    std::unique_ptr<Fl_Text_Buffer> buffer;  // multi-line edit boxes only
    bool caret_to_end_when_shown = false;    // text was appended before the window showed
    int left = 0, top = 0;                   // position in the window
    std::function<void()> handler;
};

UiForm::UiForm(int x, int y, int w, int h, std::string_view caption, std::string_view x_class)
{
    Fl_Group::current(nullptr);
    window_ = std::make_unique<Window>(x, y, w, h);
    window_->end();
    // The layout is fixed to the pixel: no resizing, no maximise button.
    window_->size_range(w, h, w, h);
    window_->xclass(std::string(x_class).c_str());  // FLTK copies the class name
    ui_dress_window(*window_);
    // The toolkit closes a window on Escape; a main window closes only by its close box.
    window_->callback([](Fl_Widget* window, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        window->hide();
    });
    set_caption(caption);
}

UiForm::~UiForm() { window_.reset(); }

int UiForm::add(const UiControlPlacement& placement)
{
    auto control = std::make_unique<Control>();
    control->kind = placement.kind;
    Fl_Group* parent = window_.get();
    if (placement.container != ui_window) {
        const Control& holder = *controls_.at(static_cast<std::size_t>(placement.container));
        parent = holder.widget->as_group();
        control->left = holder.left;
        control->top = holder.top;
    }
    control->left += placement.x;
    control->top += placement.y;
    const int x = control->left, y = control->top, w = placement.w, h = placement.h;
    const std::string text = to_ui_text(placement.text);

    // Widgets are placed in their parent by hand, not by FLTK's "current group".
    Fl_Group::current(nullptr);
    Fl_Widget* widget = nullptr;
    switch (placement.kind) {
    case UiKind::button: {
        widget = new Fl_Button(x, y, w, h);
        widget->copy_label(text.c_str());
        break;
    }
    case UiKind::label: {
        // Right-aligned so that text wider than the design box grows away from its field.
        auto* box = new Fl_Box(x, y, w, h);
        box->box(FL_NO_BOX);
        box->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
        box->copy_label(text.c_str());
        widget = box;
        break;
    }
    case UiKind::single_line_edit: {
        auto* input = new Fl_Input(x, y, w, h);
        const std::string line = to_ui_line(placement.text);
        input->value(line.data(), static_cast<int>(line.size()));
        widget = input;
        break;
    }
    case UiKind::multi_line_edit: {
        control->buffer = std::make_unique<Fl_Text_Buffer>();
        control->buffer->text(text.c_str());
        // The buffer is attached once the window is shown (see show()).
        auto* editor = new UiTextBox(x, y, w, h);
        editor->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
        editor->textsize(FL_NORMAL_SIZE);
        widget = editor;
        break;
    }
    case UiKind::radio: {
        auto* radio = new UiRadioButton(x, y, w, h);
        radio->type(FL_RADIO_BUTTON);
        radio->copy_label(text.c_str());
        widget = radio;
        break;
    }
    case UiKind::combo: {
        widget = new Fl_Choice(x, y, w, h);
        break;
    }
    case UiKind::pages: {
        auto* pages = new Fl_Wizard(x, y, w, h);
        pages->box(FL_NO_BOX);
        pages->end();
        widget = pages;
        break;
    }
    case UiKind::page: {
        auto* page = new Fl_Group(x, y, w, h);
        page->box(FL_FLAT_BOX);
        page->end();
        page->copy_label(text.c_str());
        page->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE);
        page->labeltype(FL_NO_LABEL);  // the title names the page; the left buttons show it
        widget = page;
        break;
    }
    case UiKind::group_box: {
        auto* group = new Fl_Group(x, y, w, h);
        group->box(FL_ENGRAVED_FRAME);
        group->end();
        widget = group;
        break;
    }
    case UiKind::picture_box: {
        widget = new UiPictureBox(x, y, w, h);
        break;
    }
    case UiKind::status_bar: {
        auto* bar = new Fl_Box(x, y, w, h);
        bar->box(FL_THIN_DOWN_BOX);
        bar->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        bar->copy_label(text.c_str());
        widget = bar;
        break;
    }
    }
    ui_dress(*widget, placement.kind);
    parent->add(widget);
    control->widget = widget;
    controls_.push_back(std::move(control));
    return static_cast<int>(controls_.size()) - 1;
}

void UiForm::set_items(int combo, std::span<const std::string_view> items)
{
    Control& control = *controls_.at(static_cast<std::size_t>(combo));
    if (control.kind != UiKind::combo) return;
    auto* choice = static_cast<Fl_Choice*>(control.widget);
    choice->clear();
    // add() reads '/' as a submenu separator and '\\' as an escape, and the label
    // '&' as a shortcut mark; items are plain text.
    for (std::string_view item : items) {
        std::string label;
        for (char c : to_ui_text(item)) {
            if (c == '/' || c == '\\') label += '\\';
            if (c == '&') label += '&';
            label += c;
        }
        choice->add(label.c_str(), 0, nullptr, nullptr, 0);
    }
    choice->value(static_cast<const Fl_Menu_Item*>(nullptr));
}

void UiForm::on_event(int index, std::function<void()> handler)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    control.handler = std::move(handler);
    // A click on a radio that is already on, or a choice of the item already
    // chosen, still counts as an event.
    control.widget->when(FL_WHEN_RELEASE_ALWAYS);
    control.widget->callback(
        [](Fl_Widget*, void* data) {
            auto* target = static_cast<Control*>(data);
            // Clicks and keys that come while the handler runs (a request, a decode)
            // must not start it again once it has returned.
            const UiInputHold hold;
            if (target->handler) target->handler();
        },
        &control);
}

std::string UiForm::text(int index) const
{
    const Control& control = *controls_.at(static_cast<std::size_t>(index));
    switch (control.kind) {
    case UiKind::single_line_edit: {
        const auto* input = static_cast<const Fl_Input*>(control.widget);
        return from_ui_line(std::string_view(input->value(), static_cast<std::size_t>(input->size())));
    }
    case UiKind::multi_line_edit: {
        char* utf8 = control.buffer->text();
        std::string text = from_ui_text(utf8);
        std::free(utf8);
        return text;
    }
    case UiKind::combo: {
        const char* item = static_cast<Fl_Choice*>(control.widget)->text();
        return item ? from_ui_text(item) : std::string{};
    }
    default: {
        const char* label = control.widget->label();
        return label ? from_ui_text(label) : std::string{};
    }
    }
}

int UiForm::chosen_index(int index) const
{
    const Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::combo) return -1;
    return static_cast<Fl_Choice*>(control.widget)->value();
}

void UiForm::append_text(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::multi_line_edit) {
        const std::string utf8 = to_ui_text(text);
        auto* editor = static_cast<UiTextBox*>(control.widget);
        control.buffer->append(utf8.c_str());
        if (editor->buffer() != nullptr) {
            editor->insert_position(control.buffer->length());
            editor->show_insert_position();
        } else {
            control.caret_to_end_when_shown = true;
        }
    } else if (control.kind == UiKind::single_line_edit) {
        const std::string utf8 = to_ui_line(text);
        auto* input = static_cast<Fl_Input*>(control.widget);
        input->position(input->size());
        input->insert(utf8.data(), static_cast<int>(utf8.size()));
    }
}

void UiForm::replace_text(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::multi_line_edit) {
        control.buffer->text(to_ui_text(text).c_str());
    } else if (control.kind == UiKind::single_line_edit) {
        const std::string utf8 = to_ui_line(text);
        static_cast<Fl_Input*>(control.widget)->value(utf8.data(), static_cast<int>(utf8.size()));
    }
}

bool UiForm::set_picture(int index, const Bytes& png)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::picture_box) return false;
    return static_cast<UiPictureBox*>(control.widget)->set_picture(png);
}

void UiForm::set_picture_caption(int index, std::string_view text)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::picture_box) static_cast<UiPictureBox*>(control.widget)->set_caption(to_ui_text(text));
}

void UiForm::set_picture_covered(int index, bool covered)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::picture_box) static_cast<UiPictureBox*>(control.widget)->set_covered(covered);
}

void UiForm::set_read_only(int index, bool read_only)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::multi_line_edit) static_cast<UiTextBox*>(control.widget)->read_only(read_only);
}

void UiForm::disable(int index)
{
    Fl_Widget* widget = controls_.at(static_cast<std::size_t>(index))->widget;
    const bool had_focus = Fl::focus() == widget;
    // The toolkit takes the focus from a disabled control and gives it to no one.
    widget->deactivate();
    if (!had_focus) return;
    for (std::size_t step = 1; step < controls_.size(); ++step) {
        const Control& next = *controls_[(static_cast<std::size_t>(index) + step) % controls_.size()];
        if (takes_focus(next.kind) && next.widget->visible_r() && next.widget->active_r() && next.widget->take_focus())
            return;
    }
}

void UiForm::focus(int index)
{
    Fl_Widget* widget = controls_.at(static_cast<std::size_t>(index))->widget;
    if (window_->shown())
        widget->take_focus();
    else
        window_->focus_when_shown = widget;
}

int UiForm::focused() const
{
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->widget == Fl::focus()) return static_cast<int>(i);
    return -1;
}

void UiForm::set_checked(int index, bool checked)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind != UiKind::radio) return;
    auto* radio = static_cast<Fl_Round_Button*>(control.widget);
    if (checked)
        radio->setonly();
    else
        radio->value(0);
}

void UiForm::set_selected(int index, bool selected)
{
    Control& control = *controls_.at(static_cast<std::size_t>(index));
    if (control.kind == UiKind::button) ui_dress_selected_button(*control.widget, selected);
}

void UiForm::select_page(int pages_index, int page)
{
    Control& control = *controls_.at(static_cast<std::size_t>(pages_index));
    if (control.kind != UiKind::pages) return;
    auto* pages = static_cast<Fl_Wizard*>(control.widget);
    if (page < 0 || page >= pages->children()) return;
    pages->value(pages->child(page));
}

void UiForm::set_caption(std::string_view caption) { window_->copy_label(to_ui_text(caption).c_str()); }

void UiForm::show_busy_cursor(bool busy)
{
    if (!window_->shown()) return;
    window_->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    // The handler that asked keeps the GUI thread: send the change to the display now.
    Fl::flush();
}

std::string UiForm::caption() const
{
    const char* label = window_->label();
    return label ? from_ui_text(label) : std::string{};
}

bool UiForm::set_icon(const Bytes& png)
{
    RgbaImage pixels = decode_png_rgba(png);
    if (pixels.empty()) return false;
    // The window keeps a copy of the image.
    const Fl_RGB_Image icon(pixels.pixels.data(), pixels.width, pixels.height, 4);
    window_->icon(&icon);
    return true;
}

void UiForm::message_box(std::string_view text, std::optional<std::string_view> title) const
{
    ui_message_box_over(window_.get(), text, title);
}

// Attaching a buffer makes the edit box measure its font, and the first font
// measured loads the whole font configuration (some 20 ms). Attached after the
// window is mapped, that cost moves behind the map instead of before it; the
// buffers are attached before the first drawing or event all the same.
void UiForm::show()
{
    window_->show();
    // The map request would wait in Xlib's buffer until the font loading below
    // makes its first round trip; send it now so the window maps meanwhile.
    XFlush(fl_display);
    if (Fl_Widget* wanted = std::exchange(window_->focus_when_shown, nullptr)) wanted->take_focus();
    for (auto& control : controls_) {
        if (control->kind != UiKind::multi_line_edit) continue;
        auto* editor = static_cast<UiTextBox*>(control->widget);
        if (editor->buffer() != nullptr) continue;
        editor->buffer(control->buffer.get());
        if (control->caret_to_end_when_shown) {
            editor->insert_position(control->buffer->length());
            editor->show_insert_position();
        }
    }
}
