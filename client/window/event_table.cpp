#include "client/window/event_table.h"

#include <algorithm>
#include <string>

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/window/regions.h"

namespace {

using Kind = ControlEvent::Kind;

const ServicePage* service_of(std::span<const ServicePage> services, Page page)
{
    // Null for a page without a service record; its entry then only switches pages.
    const auto found = std::ranges::find(services, page, &ServicePage::page);
    return found == services.end() ? nullptr : &*found;
}

}  // namespace

std::vector<ControlEvent> build_event_table(std::span<const ServicePage> services)
{
    std::vector<ControlEvent> table;
    for (int i = 0; i < page_count; ++i) {
        const auto page = static_cast<Page>(i);
        table.push_back({.control = page_controls[i].button,
                         .kind = Kind::show_page,
                         .service = service_of(services, page),
                         .page = page});
    }
    // The entries keep pointers into `services`, so the records must outlive the table and stay
    // where they are.
    for (const ServicePage& service : services) {
        for (int mode = 0; mode < mode_count; ++mode)
            table.push_back({.control = service.mode_radios[mode],
                             .kind = Kind::choose_mode,
                             .service = &service,
                             .mode = static_cast<Mode>(mode)});
        if (service.region_list)
            table.push_back({.control = *service.region_list, .kind = Kind::choose_region, .service = &service});
        // The fetch button has the same action on every service page, so the record gives only its
        // control; the other buttons bring their own action.
        std::vector<ServiceButton> buttons{{service.fetch_button, fetch_access_code}, service.qr_button};
        if (service.extra_button) buttons.push_back(*service.extra_button);
        for (const ServiceButton& button : buttons)
            table.push_back(
                {.control = button.button, .kind = Kind::run_action, .service = &service, .action = button.action});
    }
    return table;
}

std::optional<ControlEvent> find_control_event(std::span<const ControlEvent> table, Control control)
{
    // The first match wins. The caller gets a copy, but its service pointer still refers to the
    // original record.
    const auto found = std::ranges::find(table, control, &ControlEvent::control);
    if (found == table.end()) return std::nullopt;
    return *found;
}

std::vector<Control> region_lists(std::span<const ServicePage> services)
{
    std::vector<Control> lists;
    for (const ServicePage& service : services)
        if (service.region_list) lists.push_back(*service.region_list);
    return lists;
}

std::vector<Control> read_only_boxes(std::span<const ServicePage> services)
{
    std::vector<Control> boxes;
    for (const ServicePage& service : services) boxes.push_back(service.result_box);
    boxes.push_back(Control::编辑框_使用帮助);
    boxes.push_back(Control::编辑框_更新记录);
    return boxes;
}

void run_control_event(MainWindow& window, const ControlEvent& event)
{
    const ServicePage* service = event.service;
    switch (event.kind) {
    case Kind::show_page:
        window.select_page(event.page);
        qr_pictures.show_page(window, event.page);
        if (service != nullptr) {
            // A service page asks for a mode again, and none of its radios may look chosen.
            current_mode.clear();
            for (const Control radio : service->mode_radios) window.set_checked(radio, false);
        }
        return;
    case Kind::choose_mode:
        current_mode = mode_text(event.mode);
        window.append_text(service->result_box, "* 选择模式：" + window.text(event.control) + "\r\n");
        return;
    case Kind::choose_region: {
        const std::string code = region_code(window.chosen_index(event.control));
        // An empty code keeps the region chosen before, though the choice is echoed all the same.
        // A record with a region list needs a region to write to.
        if (!code.empty()) *service->region = code;
        window.append_text(service->result_box, "* 选择地区：" + window.text(event.control) + "\r\n");
        return;
    }
    case Kind::run_action: {
        // A page without a region hands its action an empty one.
        const ServiceContext context{current_mode, service->region != nullptr ? *service->region : std::string()};
        // An action that returns no session leaves the current one as it was.
        if (std::optional<std::string> session = event.action(window, *service, context))
            current_session = std::move(*session);
        return;
    }
    }
}
