#include "common/install/update_target.h"

#include <array>

#include "common/install/update_undo.h"
#include "common/settings/settings.h"
#include "platform/base/gbk_bytes.h"
#include "platform/base/gbk_search.h"
#include "platform/base/percent_encoding.h"
#include "platform/codepage/codepage.h"

namespace {

// The separators, the drive and stream mark, and the rest of what Windows
// refuses in a file name.
bool is_forbidden_byte(char byte) { return std::string_view("/\\:<>\"|?*").find(byte) != std::string_view::npos; }

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool same_name_ignoring_case(std::string_view name, std::string_view reserved)
{
    return name.size() == reserved.size() && starts_with_text(name, reserved, true);
}

// Windows takes a name as a device when the part before its first dot, less
// trailing blanks, is a device's name, whatever follows.
bool names_a_device(std::string_view stem)
{
    std::string_view base = stem.substr(0, stem.find('.'));
    while (base.ends_with(' ')) base.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (same_name_ignoring_case(base, device)) return true;
    if (base.size() != 4 || !is_digit(base[3])) return false;
    return same_name_ignoring_case(base.substr(0, 3), "COM") || same_name_ignoring_case(base.substr(0, 3), "LPT");
}

bool names_a_file_of_the_programs(std::string_view stem)
{
    const std::array<std::string_view, 3> reserved = {updater_program_stem, uninstaller_program_stem,
                                                      settings_file_name};
    for (const std::string_view name : reserved)
        if (same_name_ignoring_case(stem, name)) return true;
    // The previous client kept during an update, an undone one's file, and
    // the pending note with the file it is written through.
    return same_name_ignoring_case(stem, previous_client_stem) || same_name_ignoring_case(stem, undone_client_stem) ||
           starts_with_text(stem, pending_update_file_name, true);
}

// True when the stem reads as GBK characters and comes back byte for byte, so
// that neither the file name nor the hand-off gets a "?" in place of a byte.
bool is_whole_gbk_text(std::string_view stem)
{
    const std::optional<std::u16string> units = codepage_to_utf16(stem, codepage_gbk);
    return units && utf16_to_codepage(*units, codepage_gbk) == stem;
}

}  // namespace

bool is_plain_update_stem(std::string_view stem)
{
    if (stem.empty() || stem == "." || stem.find("..") != std::string_view::npos) return false;
    const char* const end = stem.data() + stem.size();
    char last = '\0';
    for (const char* p = stem.data(); p < end;) {
        // The same pairing as the conversion to a file name, so a trail byte is never read as ASCII.
        const std::size_t length = code_page_character_length(p, end);
        if (length == 1) {
            const auto byte = static_cast<unsigned char>(*p);
            // A byte of 0x80 or above that leads no pair: the updater's
            // command-line splitting would take the byte after it along.
            if (byte >= 0x80 || is_control_byte(byte) || is_forbidden_byte(*p)) return false;
            if (*p == '~' && p + 1 < end && is_digit(p[1])) return false;
        }
        last = length == 1 ? *p : '\0';
        p += length;
    }
    if (last == '.' || last == ' ') return false;
    if (names_a_device(stem) || names_a_file_of_the_programs(stem)) return false;
    return is_whole_gbk_text(stem);
}

std::string update_name_parameter(std::string_view stem)
{
    if (stem.find(' ') == std::string_view::npos) return std::string(stem);
    return "\"" + std::string(stem) + "\"";
}
