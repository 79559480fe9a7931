#pragma once
// What each control of the main window does when clicked or chosen, made from
// the page table (pages.h) and the service page records: the left-hand buttons
// show their page, the mode radios and region lists take the user's choice,
// and the service buttons run their handlers. Controls without an entry are
// left alone.

#include <optional>
#include <span>
#include <vector>

#include "client/services/service_page.h"
#include "client/window/main_window.h"

struct ControlEvent {
    enum class Kind { show_page, choose_mode, choose_region, run_action };
    Control control;
    Kind kind;
    // The service page the control belongs to; for a left-hand button, the
    // service page it shows (none for the other pages).
    const ServicePage* service = nullptr;
    Page page = Page::panda;         // show_page
    Mode mode = Mode::detect_only;   // choose_mode
    ServiceAction action = nullptr;  // run_action
};

std::vector<ControlEvent> build_event_table(std::span<const ServicePage> services);

// The entry of `control`, if it has one.
std::optional<ControlEvent> find_control_event(std::span<const ControlEvent> table, Control control);

// The combo boxes that list the regions.
std::vector<Control> region_lists(std::span<const ServicePage> services);

// The boxes the program writes and the user only reads and copies from: each
// service page's result box, then the boxes of the help and update-log pages.
std::vector<Control> read_only_boxes(std::span<const ServicePage> services);

// Runs the entry against the program's state: a left-hand button shows its
// page's picture, and a service page's button clears the chosen mode and
// unchecks that page's radios; a radio sets the mode, a region list sets its page's region, and
// an action is handed the mode and the page's region and keeps the session it
// returns. Every choice is echoed in the page's result box.
void run_control_event(MainWindow& window, const ControlEvent& event);
