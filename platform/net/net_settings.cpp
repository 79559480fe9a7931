#include "platform/net/net_settings.h"

#include <mutex>

#include "platform/file/regular_file.h"

namespace {

struct ExtraCa {
    std::string path;
    std::string pem;
};

std::mutex& settings_mutex()
{
    static std::mutex mutex;
    return mutex;
}

ExtraCa& extra_ca()
{
    static ExtraCa ca;
    return ca;
}

}  // namespace

std::string net_set_extra_ca_file(std::string_view path)
{
    ExtraCa ca{std::string(path), {}};
    std::string diagnostic;
    if (!ca.path.empty()) {
        RegularFileRead read = read_regular_file(ca.path, net_ca_file_max_bytes);
        if (read.failure == RegularFileRead::Failure::none) {
            ca.pem = std::move(read.bytes);
        } else {
            diagnostic = "the setting ca_file (" + ca.path + ") " + regular_file_failure_text(read.failure) +
                         (read.failure == RegularFileRead::Failure::too_large
                              ? " (at most " + std::to_string(net_ca_file_max_bytes) + " bytes)"
                              : std::string()) +
                         "; HTTPS connections will fail";
        }
    }
    std::lock_guard lock(settings_mutex());
    extra_ca() = std::move(ca);
    return diagnostic;
}

std::string net_extra_ca_file()
{
    std::lock_guard lock(settings_mutex());
    return extra_ca().path;
}

std::string net_extra_ca_pem()
{
    std::lock_guard lock(settings_mutex());
    return extra_ca().pem;
}
