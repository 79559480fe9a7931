#include "platform/net/net_settings.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex& settings_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& extra_ca_file()
{
    static std::string path;
    return path;
}

std::atomic<long> default_request_deadline_ms{0};

}  // namespace

void net_set_default_request_deadline_ms(long ms) { default_request_deadline_ms = ms > 0 ? ms : 0; }

long net_default_request_deadline_ms()
{
    const long set = default_request_deadline_ms;
    return set > 0 ? set : net_default_total_timeout_ms;
}

void net_set_extra_ca_file(std::string_view path)
{
    std::lock_guard lock(settings_mutex());
    extra_ca_file() = std::string(path);
}

std::string net_extra_ca_file()
{
    std::lock_guard lock(settings_mutex());
    return extra_ca_file();
}
