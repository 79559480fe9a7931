#include "client/window/fltk_main_window.h"

#include "client/services/service_page.h"
#include "client/window/event_table.h"
#include "client/window/main_window_layout.h"
#include "client/window/regions.h"
#include "client/window/start_picture.h"
#include "client/window/window_events.h"
#include "platform/ui/ui_toolkit.h"

FltkMainWindow::FltkMainWindow()
    : form_(main_window_x, main_window_y, main_window_width, main_window_height, main_window_design_caption,
            main_window_class)
{
    const auto& layout = main_window_layout();
    for (int i = 0; i < control_count; ++i) {
        form_.add(layout[i]);
        const UiKind kind = layout[i].kind;
        if (kind == UiKind::button || kind == UiKind::radio || kind == UiKind::combo) {
            const auto control = static_cast<Control>(i);
            form_.on_event(i, [this, control] { on_control_event(*this, control); });
        }
    }
    for (const Control list : region_lists(service_pages())) form_.set_items(index_of(list), region_items());
    const auto picture = start_picture_png();
    form_.set_picture(index_of(Control::图片框1), Bytes(picture.begin(), picture.end()));
    select_page(Page::panda);  // the page on show at start, with its button marked
}

std::string FltkMainWindow::text(Control control) const { return form_.text(index_of(control)); }

int FltkMainWindow::chosen_index(Control control) const { return form_.chosen_index(index_of(control)); }

void FltkMainWindow::append_text(Control control, std::string_view text) { form_.append_text(index_of(control), text); }

void FltkMainWindow::replace_text(Control control, std::string_view text)
{
    form_.replace_text(index_of(control), text);
}

void FltkMainWindow::set_picture(const Bytes& png) { form_.set_picture(index_of(Control::图片框1), png); }

void FltkMainWindow::disable(Control button) { form_.disable(index_of(button)); }

void FltkMainWindow::select_page(Page page)
{
    // Without this check a page out of range would leave every left-hand button unselected.
    if (index_of(page) < 0 || index_of(page) >= page_count) return;
    form_.select_page(index_of(Control::高级选择夹1), index_of(page));
    // Sets all the buttons, not just the new one, so the button of the page shown before loses its
    // mark.
    for (int other = 0; other < page_count; ++other)
        form_.set_selected(index_of(page_controls[other].button), other == index_of(page));
}

void FltkMainWindow::message_box(std::string_view text, std::optional<std::string_view> title)
{
    ui_message_box(text, title);
}

void FltkMainWindow::set_caption(std::string_view caption) { form_.set_caption(caption); }

std::string FltkMainWindow::caption() const { return form_.caption(); }

void FltkMainWindow::show_busy(bool busy)
{
    if (busy) {
        // Only the outermost wait switches the cursor. With two nested waits the count goes 1, 2,
        // 1, 0: the cursor turns busy at the first step and normal at the last. An end without a
        // start is ignored, so the count never goes below zero.
        if (waits_++ == 0) form_.show_busy_cursor(true);
    } else if (waits_ > 0 && --waits_ == 0) {
        form_.show_busy_cursor(false);
    }
}

void FltkMainWindow::show() { form_.show(); }
