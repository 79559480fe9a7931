#include "client/client_state.h"

#include <utility>

std::string app_version;
std::string app_init_url;
std::string app_key;
std::string update_name;
std::string current_mode;
std::string current_session;
std::string panda_region;
std::string piggy_region;
Settings client_settings;

namespace {

void release(std::string& text) { std::string().swap(text); }

}  // namespace

void release_client_state()
{
    release(app_version);
    release(app_init_url);
    release(app_key);
    release(update_name);
    release(current_mode);
    release(current_session);
    release(panda_region);
    release(piggy_region);
    client_settings = Settings{};
}
