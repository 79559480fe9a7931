#pragma once
// The checks the Panda and Piggy pages run before a login.

#include <string_view>

#include "client/window/main_window.h"

// True when an access code, a mode and a region are there; else the message
// box for the first one missing (no title), and false.
bool region_login_checks_pass(MainWindow& window, std::string_view access_code, std::string_view mode,
                              std::string_view region);
