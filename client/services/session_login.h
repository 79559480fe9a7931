#pragma once
// The login step and the QR step of the services that hand out a session
// (Star and Piggy): a login that returns a session, then a QR request for it.

#include <string>
#include <string_view>

#include "client/window/controls.h"
#include "client/window/main_window.h"
#include "client/window/pages.h"

struct SessionService {
    Page page;                // whose QR code it is
    std::string origin;       // "http://" + host + ":" + port
    std::string access_code;  // as typed
    std::string proxy_id;     // the region code the requests carry
    Control result_box;
    std::string_view line_prefix;   // begins the lines of a refusal and of a QR step without picture
    std::string_view success_line;  // appended once the QR step has shown a code
};

// Runs the login step in `mode` and, when the service accepts, the QR step
// for the session it gave. Returns the session as the login's answer named
// it, whatever its code said (empty when there was none).
std::string run_session_login(MainWindow& window, const SessionService& service, std::string_view mode);
