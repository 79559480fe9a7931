#include "client/window/ui_main_window.h"

#include "client/client_state.h"
#include "client/services/service_page.h"
#include "client/window/event_table.h"
#include "client/window/main_window_layout.h"
#include "client/window/regions.h"
#include "client/window/start_picture.h"
#include "client/window/window_events.h"
#include "platform/ui/ui_input_hold.h"

namespace {

Bytes start_picture_bytes()
{
    const auto picture = start_picture_png();
    return Bytes(picture.begin(), picture.end());
}

}  // namespace

UiMainWindow::UiMainWindow()
    : form_(main_window_x, main_window_y, main_window_width, main_window_height, main_window_design_caption,
            main_window_class),
      countdown_(std::chrono::seconds(1), [this] { qr_pictures.tick(*this); })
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
    for (const Control box : read_only_boxes(service_pages())) form_.set_read_only(index_of(box), true);
    const Bytes picture = start_picture_bytes();
    form_.set_picture(index_of(Control::图片框1), picture);
    // The cat of the start picture is the program's icon too.
    form_.set_icon(picture);
    select_page(Page::panda);  // the page on show at start, with its button marked
    // Typing goes where the user starts: the access code of that page.
    form_.focus(index_of(Control::编辑框_输入权限码_熊猫));
}

std::string UiMainWindow::text(Control control) const { return form_.text(index_of(control)); }

int UiMainWindow::chosen_index(Control control) const { return form_.chosen_index(index_of(control)); }

void UiMainWindow::append_text(Control control, std::string_view text) { form_.append_text(index_of(control), text); }

void UiMainWindow::replace_text(Control control, std::string_view text) { form_.replace_text(index_of(control), text); }

bool UiMainWindow::set_picture(const Bytes& png) { return form_.set_picture(index_of(Control::图片框1), png); }

void UiMainWindow::show_start_picture() { form_.set_picture(index_of(Control::图片框1), start_picture_bytes()); }

void UiMainWindow::set_picture_caption(std::string_view text)
{
    form_.set_picture_caption(index_of(Control::图片框1), text);
}

void UiMainWindow::set_picture_covered(bool covered) { form_.set_picture_covered(index_of(Control::图片框1), covered); }

void UiMainWindow::set_checked(Control radio, bool checked) { form_.set_checked(index_of(radio), checked); }

void UiMainWindow::disable(Control button) { form_.disable(index_of(button)); }

void UiMainWindow::select_page(Page page)
{
    if (index_of(page) < 0 || index_of(page) >= page_count) return;
    form_.select_page(index_of(Control::高级选择夹1), index_of(page));
    for (int other = 0; other < page_count; ++other)
        form_.set_selected(index_of(page_controls[other].button), other == index_of(page));
}

void UiMainWindow::message_box(std::string_view text, std::optional<std::string_view> title)
{
    form_.message_box(text, title);
}

void UiMainWindow::set_caption(std::string_view caption) { form_.set_caption(caption); }

std::string UiMainWindow::caption() const { return form_.caption(); }

void UiMainWindow::show_busy(bool busy)
{
    if (busy) {
        if (waits_++ == 0) form_.show_busy_cursor(true);
    } else if (waits_ > 0 && --waits_ == 0) {
        form_.show_busy_cursor(false);
    }
}

void UiMainWindow::wait_for(const std::function<void()>& work) { ui_wait_keeping_painted(work); }

void UiMainWindow::show() { form_.show(); }
