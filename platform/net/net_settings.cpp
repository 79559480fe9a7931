/*
 * Keeps one process-wide path behind a mutex; the getter returns a copy made under the lock, so a
 * later set cannot change a text already handed out.
 */
#include "platform/net/net_settings.h"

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

}  // namespace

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
