#pragma once
// The client's global state: lives for the whole run, shared by the window's
// handlers, released by release_client_state() at exit. Texts are GBK.

#include <string>

#include "client/window/qr_pictures.h"
#include "common/regex/regex_object.h"
#include "common/settings/settings.h"
#include "marvoli_version.h"

extern std::string app_version;
extern std::string app_init_url;
extern std::string app_key;  // secret: never shown or logged
extern std::string update_name;
extern std::string current_mode;  // "0", "1", "2" or empty
extern std::string current_session;
extern std::string panda_region;
extern std::string piggy_region;

// Everything read from marvoli.conf and the environment (hosts and URLs of the
// services), loaded when the window is created.
extern Settings client_settings;

// The client's regular-expression object, made at start; the code-status query
// of the Piggy page runs its pattern with it.
extern RegexObject client_regex;

// What 图片框1 shows for each page, and when each page's QR code came.
extern QrPictures qr_pictures;

inline constexpr const char* client_version = MARVOLI_VERSION_TEXT;  // "marvoli_version.h"

// Takes the settings as the client's: the hosts and URLs of the services, and
// ca_file as a CA trusted besides the system's for every HTTPS exchange.
void apply_client_settings(Settings settings);

// Start-up's steps before the skin engine is loaded: makes the global objects
// that the exit routine releases, then registers the routine with std::atexit.
// The run time ends objects of static storage in the reverse order of their
// making, and runs an atexit routine at the place its registration takes in that
// order: everything made before the registration (these objects, the globals
// of namespace scope) is still there when the routine runs and ends after it;
// whatever is made later (the toolkit's, the skin theme's) ends before it and
// is not touched by it.
void start_client_state();

// The exit routine: empties and frees the state in a fixed order. Safe to run twice.
void release_client_state();
