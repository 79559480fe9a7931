#include "common/settings/settings.h"

#include <array>
#include <cstdlib>
#include <iostream>

#include "platform/file/regular_file.h"
#include "platform/program/program_folder.h"

namespace {

struct SettingKey {
    std::string_view name;
    std::string Settings::*field;
};

// The count must follow the entries: with fewer entries than it says, the rest would hold an empty
// name and a null member pointer.
constexpr std::array<SettingKey, 9> setting_keys{{
    {"app_init_url", &Settings::app_init_url},
    {"app_key", &Settings::app_key},
    {"star_host", &Settings::star_host},
    {"piggy_host", &Settings::piggy_host},
    {"panda_host", &Settings::panda_host},
    {"distributor_url", &Settings::distributor_url},
    {"manual_claim_image_url", &Settings::manual_claim_image_url},
    {"ca_file", &Settings::ca_file},
    {"update_public_key", &Settings::update_public_key},
}};

std::string_view trim_blanks(std::string_view text)
{
    // "\r" is in the set because the file is read in binary, which keeps CR LF line ends.
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

const SettingKey* find_key(std::string_view name)
{
    for (const auto& key : setting_keys)
        if (key.name == name) return &key;
    return nullptr;
}

std::string environment_name(std::string_view key)
{
    // Only ASCII a to z change, whatever the locale: "star_host" gives "MARVOLI_STAR_HOST".
    std::string name = "MARVOLI_";
    for (char c : key) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

}  // namespace

Settings default_settings()
{
    // app_key, ca_file and update_public_key are not assigned below and stay empty.
    Settings settings;
    settings.app_init_url = "http://127.0.0.1:8080/api/app/appinit/";
    settings.star_host = "127.0.0.1";
    settings.piggy_host = "127.0.0.1";
    settings.panda_host = "127.0.0.1";
    settings.distributor_url = "http://127.0.0.1:8080/index/index/chaxun.html";
    settings.manual_claim_image_url = "https://127.0.0.1:8443/urlwx/tovbex.php";
    return settings;
}

Settings apply_settings_text(std::string_view text, Settings base, std::string_view source, std::ostream& diagnostics)
{
    std::size_t line_number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a line feed. npos + 1 wraps to 0, so without this test the same
        // text would be read again forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;

        const std::string_view line = trim_blanks(raw);
        if (line.empty() || line.front() == '#') continue;
        // The first '=' splits the line, so a value may hold one itself: "ca_file = a=b" gives
        // "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            diagnostics << "marvoli: " << source << ":" << line_number << ": not a 'key = value' line; ignored\n";
            continue;
        }
        const std::string_view name = trim_blanks(line.substr(0, equals));
        const SettingKey* key = find_key(name);
        if (!key) {
            // The key name is echoed to help spot typos; the value never is.
            diagnostics << "marvoli: " << source << ":" << line_number << ": unknown setting '" << name
                        << "'; ignored\n";
            continue;
        }
        // A repeated key overwrites, so its last line wins, and "key =" sets the field to empty.
        base.*(key->field) = std::string(trim_blanks(line.substr(equals + 1)));
    }
    return base;
}

Settings apply_settings_environment(Settings base)
{
    // getenv gives null for a variable that is not set, which leaves the field alone. The value is
    // taken without the trimming that file values get.
    for (const auto& key : setting_keys)
        if (const char* value = std::getenv(environment_name(key.name).c_str())) base.*(key.field) = value;
    return base;
}

Settings load_settings_from(const std::string& path, std::ostream& diagnostics)
{
    Settings settings = default_settings();
    const RegularFileRead file = read_regular_file(path, settings_file_max_bytes);
    switch (file.failure) {
    case RegularFileRead::Failure::none: settings = apply_settings_text(file.bytes, settings, path, diagnostics); break;
    case RegularFileRead::Failure::missing:
        diagnostics << "marvoli: no settings file at " << path << "; using the built-in defaults\n";
        break;
    case RegularFileRead::Failure::too_large:
        diagnostics << "marvoli: settings file " << path << " is larger than " << settings_file_max_bytes
                    << " bytes; using the built-in defaults\n";
        break;
    default:
        diagnostics << "marvoli: settings file " << path << " " << regular_file_failure_text(file.failure)
                    << "; using the built-in defaults\n";
        break;
    }
    return apply_settings_environment(std::move(settings));
}

std::string program_directory() { return running_program_folder(); }

Settings load_settings()
{
    const std::string folder = program_directory();
    // With an empty folder the path would start at "/", the root, so the current folder stands in.
    return load_settings_from((folder.empty() ? std::string(".") : folder) + "/" + std::string(settings_file_name),
                              std::cerr);
}
