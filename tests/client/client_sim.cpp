#include "tests/client/client_sim.h"

#include <sstream>

#include "tests/client/private_loopback.h"

ClientSim::ClientSim(const std::vector<std::string>& extra) : address_(private_loopback_address())
{
    // Both web ports are passed as 0, so settings() asks process_ for the URLs instead of building
    // them.
    std::vector<std::string> args = {"--bind", address_,    "--http-port", "0",           "--https-port",
                                     "0",      "--app-key", app_key_,      "--state-dir", state_.path() + "/state"};
    args.insert(args.end(), extra.begin(), extra.end());
    running_ = process_.start(args);
}

Settings ClientSim::settings() const
{
    Settings settings;
    settings.app_init_url = process_.url("app") + "/api/app/appinit/";
    settings.app_key = app_key_;
    settings.star_host = address_;
    settings.piggy_host = address_;
    settings.panda_host = address_;
    settings.distributor_url = process_.url("app") + "/index/index/chaxun.html";
    settings.manual_claim_image_url = process_.url("https") + "/urlwx/tovbex.php";
    settings.ca_file = process_.url("ca");
    return settings;
}

std::map<std::string, std::string> ClientSim::client_environment() const
{
    const Settings at_the_sim = settings();
    return {
        {"MARVOLI_APP_INIT_URL", at_the_sim.app_init_url},
        {"MARVOLI_APP_KEY", at_the_sim.app_key},
        {"MARVOLI_STAR_HOST", at_the_sim.star_host},
        {"MARVOLI_PIGGY_HOST", at_the_sim.piggy_host},
        {"MARVOLI_PANDA_HOST", at_the_sim.panda_host},
        {"MARVOLI_DISTRIBUTOR_URL", at_the_sim.distributor_url},
        {"MARVOLI_MANUAL_CLAIM_IMAGE_URL", at_the_sim.manual_claim_image_url},
        {"MARVOLI_CA_FILE", at_the_sim.ca_file},
    };
}

std::vector<nlohmann::json> ClientSim::requests() const
{
    std::vector<nlohmann::json> entries;
    std::istringstream lines(read_file(state_.path() + "/state/requests.log"));
    // Each call reads the whole log again, so a later call also sees newer requests.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) entries.push_back(parse_json(line));
    return entries;
}
