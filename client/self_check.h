#pragma once
// The client's check mode (common/install/self_check.h): the start-up up to a
// built window, without showing it and without the app-init request.

// True when the client was started with the check-mode switch as its only argument.
bool asks_for_self_check(int argc, char** argv);

// Runs the check and gives the exit status: 0 when the settings were read, the
// skin engine loaded and the window built; 2 when the skin engine did not load.
int run_self_check();
