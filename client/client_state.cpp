#include "client/client_state.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "client/skin/skin.h"
#include "platform/net/net_settings.h"

std::string app_version;
std::string app_init_url;
std::string app_key;
std::string update_name;
std::string current_mode;
std::string current_session;
std::string panda_region;
std::string piggy_region;
Settings client_settings;
RegexObject client_regex;
QrPictures qr_pictures;

namespace {

// Swapping with a temporary gives the buffer back, whereas clear() may keep the capacity.
void release(std::string& text) { std::string().swap(text); }

}  // namespace

void apply_client_settings(Settings settings)
{
    client_settings = std::move(settings);
    // An unreadable CA file fails HTTPS later; say why at once.
    if (const std::string problem = net_set_extra_ca_file(client_settings.ca_file); !problem.empty())
        std::cerr << "marvoli: " << problem << "\n";
}

void start_client_state()
{
    make_client_module();  // with the module machine, where the skin's copies will lie
    // client_regex, the texts and the settings are of namespace scope: made before main().
    std::atexit(release_client_state);
}

void release_client_state()
{
    release(app_version);
    release(app_init_url);
    release(app_key);
    release(update_name);
    release_skin();  // the skin's copies, then the MemoryModule object (the engine stays loaded)
    release(current_mode);
    release(current_session);
    release(panda_region);
    release(piggy_region);
    qr_pictures.clear();
    client_settings = Settings{};
    client_regex = RegexObject();
}
