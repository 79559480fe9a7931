#include "common/install/update_target.h"

#include "common/settings/settings.h"
#include "platform/base/gbk_bytes.h"

namespace {

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

bool is_plain_update_stem(std::string_view stem)
{
    if (stem.empty() || stem == "." || stem.find("..") != std::string_view::npos) return false;
    if (stem == updater_program_stem || stem == settings_file_name) return false;
    const char* const end = stem.data() + stem.size();
    for (const char* p = stem.data(); p < end;) {
        // The same pairing as the conversion to a file name, so a trail byte is never read as ASCII.
        const std::size_t length = code_page_character_length(p, end);
        if (length == 1) {
            const auto byte = static_cast<unsigned char>(*p);
            if (is_control_byte(byte) || byte == '/' || byte == '\\' || byte == ':') return false;
        }
        p += length;
    }
    return true;
}
