#pragma once
// marvoli-sim for the client's tests: on this process's own loopback address,
// its services on their fixed ports, and the client's settings pointing at it.

#include <map>
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "tests/sim/sim_harness.h"

class ClientSim {
public:
    // Starts the simulator with `extra` options; running() tells whether it came up.
    explicit ClientSim(const std::vector<std::string>& extra = {});

    bool running() const { return running_; }
    const std::string& address() const { return address_; }
    const std::string& app_key() const { return app_key_; }
    std::string stderr_text() const { return process_.stderr_text(); }
    // Every host and URL at the simulator; ca_file is its CA.
    Settings settings() const;
    // The same settings as the client's environment variables (MARVOLI_...).
    std::map<std::string, std::string> client_environment() const;
    // A fresh code from the distributor: xz "1" (Star) or "3" (Panda and Piggy).
    std::string fetch_code(const std::string& xz) const { return ::fetch_code(process_, xz); }
    // The request log: one JSON object per request, oldest first.
    std::vector<nlohmann::json> requests() const;

private:
    ScratchFolder state_;
    SimProcess process_;
    std::string address_;
    std::string app_key_ = "0123456789abcdefghijklmno";
    bool running_ = false;
};
