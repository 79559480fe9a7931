// The rule for the name an update is saved under, on names as the app-init
// answer may bring them. A name the rule lets through must, once turned into
// the file name the updater writes, be a single plain entry of the folder that
// Windows takes as that very name (no device, nothing it forbids or drops,
// not the updater or the settings in another letter case), and must reach the
// updater whole through the client's parameter text.
//
// Flags: bit 0 the text is UTF-8 as it comes off the wire (converted to GBK
// first, as both programs do); otherwise it is taken as the GBK name itself.
// Texts: the name.

#include <filesystem>
#include <string>

#include "common/install/update_target.h"
#include "common/settings/settings.h"
#include "common/text/encoding.h"
#include "fuzz/fuzz_input.h"
#include "platform/base/ascii.h"
#include "updater/command_line.h"

namespace {

bool has_byte_standing_for_a_path(std::string_view text)
{
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F || byte == '/' || byte == ':') return true;
    }
    return false;
}

// Windows' own file-name bytes and endings, read on the UTF-8 file name so
// that no GBK trail byte is mistaken for one.
bool windows_would_refuse_or_change(std::string_view name)
{
    if (name.find_first_of("<>\"|?*") != std::string_view::npos) return true;
    return name.ends_with('.') || name.ends_with(' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 1);
    const std::string stem = input.flag(0) ? utf8_to_gbk(input.text(0)) : std::string(input.text(0));
    if (!is_plain_update_stem(stem)) return 0;

    // None of these bytes can be the second byte of a GBK character.
    fuzz::check(!has_byte_standing_for_a_path(stem), "a name with a separator or control byte passed");
    const std::string name = gbk_to_utf8(stem);
    fuzz::check(!name.empty() && name != "." && name != "..", "a name for the folder or its parent passed");
    fuzz::check(!has_byte_standing_for_a_path(name) && name.find('\\') == std::string::npos,
                "the file name holds a separator or control byte");
    const std::string folded = to_lower_ascii(name);
    fuzz::check(folded != updater_program_stem && folded != settings_file_name,
                "the updater or the settings passed, in some letter case");
    fuzz::check(!windows_would_refuse_or_change(name), "a name Windows forbids or changes passed");
    std::string base = folded.substr(0, folded.find('.'));
    while (base.ends_with(' ')) base.pop_back();
    const bool device =
        base == "con" || base == "prn" || base == "aux" || base == "nul" ||
        ((base.starts_with("com") || base.starts_with("lpt")) && base.size() == 4 && base[3] >= '0' && base[3] <= '9');
    fuzz::check(!device, "a device name passed");
    const std::string parameter = update_name_parameter(stem);
    const char* argv[] = {"/install/update", parameter.c_str()};
    fuzz::check(command_line_arguments(rebuilt_command_line(2, argv)) == std::vector<std::string>{stem},
                "the name does not reach the updater whole");
    const std::filesystem::path folder = "/install";
    fuzz::check((folder / name).parent_path() == folder, "the file lies outside the folder");
    return 0;
}
