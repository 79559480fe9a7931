#pragma once
// The settings both programs read: a `marvoli.conf` file of `key = value` lines
// beside the program, each key overridable by the environment variable
// MARVOLI_<KEY>. Defaults point at the local simulator on loopback.
//
// `app_key` is a secret: nothing here prints its value, and callers must not either.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

struct Settings {
    std::string app_init_url;
    std::string app_key;
    std::string star_host;
    std::string piggy_host;
    std::string panda_host;
    std::string distributor_url;
    std::string manual_claim_image_url;
    std::string ca_file;  // an extra trusted CA for HTTPS; empty: the system's set only
    // The updater's trust in what it installs: base64 of a raw 32-byte Ed25519
    // public key. When set, a downloaded program must carry a valid signature
    // made with the matching private key. Not a secret.
    std::string update_public_key;
};

inline constexpr std::string_view settings_file_name = "marvoli.conf";
// The settings file is read only when it is a regular file of at most this size.
inline constexpr std::size_t settings_file_max_bytes = 64 * 1024;

Settings default_settings();

// Applies the `key = value` lines of `text` on top of `base`. Blank lines and
// lines starting with '#' are skipped; a line without '=' or with an unknown key
// is reported on `diagnostics` (naming `source` and the line number, never a
// value) and skipped.
Settings apply_settings_text(std::string_view text, Settings base, std::string_view source, std::ostream& diagnostics);

// Applies every MARVOLI_<KEY> variable that is set (an empty value included).
Settings apply_settings_environment(Settings base);

// Defaults, then the file at `path`, then the environment. A file that is
// missing, unreadable, larger than settings_file_max_bytes or no regular file
// (a FIFO, a device, a folder) is reported and skipped, without waiting for it.
Settings load_settings_from(const std::string& path, std::ostream& diagnostics);

// The folder holding the running program (platform/program), without a
// trailing '/'; empty when it cannot be found.
std::string program_directory();

// load_settings_from(program_directory() + "/marvoli.conf"), reporting on stderr.
Settings load_settings();
