// The rule for the name an update is saved under, on names as the app-init
// answer may bring them. A name the rule lets through must, once turned into
// the file name the updater writes, be a single plain entry of the folder.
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

namespace {

bool has_byte_standing_for_a_path(std::string_view text)
{
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F || byte == '/' || byte == ':') return true;
    }
    return false;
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
    fuzz::check(name != updater_program_stem && name != settings_file_name, "the updater or the settings passed");
    const std::filesystem::path folder = "/install";
    fuzz::check((folder / name).parent_path() == folder, "the file lies outside the folder");
    return 0;
}
