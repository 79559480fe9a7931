#pragma once
// The main window's handlers: creation, the left-hand buttons, mode and region
// choice, and the routing of every control's event to its handler.

#include "client/window/controls.h"
#include "client/window/main_window.h"
#include "common/settings/settings.h"

using SettingsReader = Settings (*)();

// Runs once the window's controls exist and before it is shown: sets
// app_version, takes the settings, attaches the skin and completes the caption
// with " v" + app_version.
void on_window_created(MainWindow& window, SettingsReader read_settings = load_settings);

// The user clicked a button or radio button, or chose an item in a combo box.
// Controls without a handler are left alone.
void on_control_event(MainWindow& window, Control control);
