#pragma once
// One service page of the main window described whole: where its service
// lives, its controls and the handlers of its buttons. The window's event
// routing, its drop-down lists and the code distributor's requests are all
// made from these records, so a further service is one more record (in
// service_pages.cpp) and the file of its handlers.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/window/controls.h"
#include "client/window/main_window.h"
#include "client/window/pages.h"
#include "common/settings/settings.h"

// The cleaning modes, in the order of each page's radio buttons. On the wire a
// mode is its index as text ("0", "1", "2").
enum class Mode : int { detect_only, detect_and_delete, detect_and_block, count_ };
inline constexpr int mode_count = static_cast<int>(Mode::count_);
std::string mode_text(Mode mode);

// What an action is given of the program's state: copies, since the window
// keeps handling events while a QR code is decoded.
struct ServiceContext {
    std::string mode;    // "0", "1", "2" or empty when none is chosen
    std::string region;  // the page's region code; empty when none is chosen or the page has no list
};

struct ServicePage;

// A button's handler. It tells its outcome in the window and returns the
// session the service handed out, when it asked for one.
using ServiceAction = std::optional<std::string> (*)(MainWindow& window, const ServicePage& page,
                                                     const ServiceContext& context);

struct ServiceButton {
    Control button;
    ServiceAction action;
};

struct ServicePage {
    Page page;
    std::string_view port;        // of the service on its host
    std::string Settings::*host;  // the setting that names the service's host
    Control code_box;             // the access code as typed
    Control fetch_button;         // a free code from the code distributor
    std::string_view distributor_body;
    std::array<Control, mode_count> mode_radios;  // indexed by Mode
    ServiceButton qr_button;
    Control result_box;
    std::optional<Control> region_list;  // set together with region
    std::string* region = nullptr;       // the program's region code for this page
    std::optional<ServiceButton> extra_button = std::nullopt;
};

// The window's service pages, in page order.
std::span<const ServicePage> service_pages();

// "http://" + the page's host from `settings` + ":" + port, the start of every URL of the service.
std::string service_origin(const ServicePage& page, const Settings& settings);
