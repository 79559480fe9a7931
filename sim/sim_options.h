#pragma once
// The command line of marvoli-sim.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "marvoli_version.h"
#include "sim/access_store.h"
#include "sim/faults.h"

struct SimOptions {
    std::string bind = "127.0.0.1";
    int http_port = 8080;   // app-init, distributor, update file, control
    int https_port = 8443;  // manual-claim image
    int star_port = 5959;
    int piggy_port = 7979;
    int panda_port = 6969;
    std::string app_key;
    bool app_key_generated = false;
    std::string write_conf;
    std::string state_dir;
    std::string request_log;  // empty: <state dir>/requests.log; "none": no log
    // The request log and its previous part together keep at most this many
    // requests and MiB, the newest.
    std::size_t request_log_requests = 100000;
    std::uint64_t request_log_mib = 32;
    std::string version = MARVOLI_VERSION_TEXT;  // the client's own: no update
    std::string update_file;
    std::string update_name = "marvoli";
    long update_rate = 0;  // bytes per second for the update file; 0: as fast as possible
    std::string notice;
    std::vector<std::pair<std::string, Fault>> faults;
    std::string refuse_message;
    std::size_t huge_bytes = 8u << 20;
    AccessLimits limits;
    std::vector<std::pair<CodeKind, std::string>> codes;
    std::string tls_cert, tls_key, tls_ca;
    int threads = 16;                   // workers per port kept ready
    std::size_t max_connections = 256;  // requests per port answered at once
    bool show_help = false;
};

// Parses the arguments (argv[0] excluded). Returns false with a message in
// error for an unknown option, a missing or bad value.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options, std::string& error);
// Fills what the command line left open: the key (MARVOLI_APP_KEY, else a
// random one), the state directory, the default notice.
bool complete_sim_options(SimOptions& options, std::string& error);
std::string sim_help_text();
